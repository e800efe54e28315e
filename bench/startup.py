#!/usr/bin/env python3
"""Start-up of the program against a bare Qt window, as whole processes, side by side.

Runs quarvelin_startup_bench (the program's start-up up to the first paint of the main window with
its drive rows filled), quarvelin_bare_window_bench (a bare Qt window with one label, up to its
first paint) and quarvelin_windows_only_bench (the program's windows on a scripted machine: no
mount table, no probe helper) in turns, each many times, and reports the median time from exec to
first paint, the median peak RSS of the process (its own, without the probe helper) and the ratios
to the bare window; also the median CPU time of the process (user and system, without the probe
helper), which a busy machine blurs less than the wall time.

Usage: bench/startup.py BUILD_DIR [ROUNDS] [EARLIER_BUILD_DIR]
With an earlier build (e.g. of the main branch), its program and windows run in the same turns, so
that before and after are measured side by side.
Runs on the display it is given (e.g. under xvfb-run) or on Qt's offscreen platform when there is none.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

# Pause between runs: the previous program's probe helper ends after it, and its teardown must not
# land in the next run's time.
SETTLE_SECONDS = 0.2


def run_once(program, env):
    start = time.monotonic_ns()
    child = subprocess.Popen([program], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    out = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0 or not out.strip():
        raise RuntimeError(f"{program} ended with {child.returncode} before its first paint")
    painted = int(out.split()[0])
    cpu = (usage.ru_utime + usage.ru_stime) * 1000.0
    return (painted - start) / 1e6, usage.ru_maxrss / 1024.0, cpu


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    earlier = sys.argv[3] if len(sys.argv) > 3 else None
    folder = os.path.join(build, "src")
    programs = {
        "bare window": os.path.join(folder, "quarvelin_bare_window_bench"),
        "windows only": os.path.join(folder, "quarvelin_windows_only_bench"),
        "program": os.path.join(folder, "quarvelin_startup_bench"),
    }
    if earlier:
        programs["windows only, earlier"] = os.path.join(earlier, "src", "quarvelin_windows_only_bench")
        programs["program, earlier"] = os.path.join(earlier, "src", "quarvelin_startup_bench")
    env = dict(os.environ)
    if not env.get("DISPLAY") and not env.get("WAYLAND_DISPLAY"):
        env["QT_QPA_PLATFORM"] = "offscreen"
    platform = env.get("QT_QPA_PLATFORM", "xcb" if env.get("DISPLAY") else "wayland")
    # A settings file of its own, so that the program starts with the defaults every time.
    with tempfile.TemporaryDirectory() as home:
        env["HOME"] = home
        env["XDG_CONFIG_HOME"] = home
        for program in programs.values():  # warm the page cache and the font cache
            run_once(program, env)
        times = {name: [] for name in programs}
        rss = {name: [] for name in programs}
        cpu = {name: [] for name in programs}
        for _ in range(rounds):
            for name, program in programs.items():
                time.sleep(SETTLE_SECONDS)
                ms, mb, cpu_ms = run_once(program, env)
                times[name].append(ms)
                rss[name].append(mb)
                cpu[name].append(cpu_ms)
    print(f"start-up to first paint, {rounds} runs each, platform {platform}")
    for name in programs:
        print(f"  {name:21} median {statistics.median(times[name]):7.1f} ms"
              f"  (min {min(times[name]):6.1f})  CPU median {statistics.median(cpu[name]):6.1f} ms"
              f"  peak RSS median {statistics.median(rss[name]):6.1f} MB")
    bare = "bare window"
    for name in programs:
        if name == bare:
            continue
        print(f"  {name} / bare window: time {statistics.median(times[name]) / statistics.median(times[bare]):.2f}"
              f"  CPU {statistics.median(cpu[name]) / statistics.median(cpu[bare]):.2f}"
              f"  peak RSS {statistics.median(rss[name]) / statistics.median(rss[bare]):.2f}")


if __name__ == "__main__":
    main()
