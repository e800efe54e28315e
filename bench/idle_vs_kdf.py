#!/usr/bin/env python3
"""The window's idle cost beside kdf's: CPU per second and memory, both on one Xvfb, same refresh.

Starts the program (BUILD_DIR/src/quarvelin, default settings: refresh every 2 s) and kdf with its
update frequency set to 2 s, each with a settings folder of its own, lets them settle, then reads
their CPU time (user and system, from /proc) over the measured span, and their memory (resident and
proportional set size) every few seconds: the window alone, its helpers (probe, history) and the sum.
The window's first history sample comes a minute after its start, so a span past that shows the
history helper starting and resting.

Usage: bench/idle_vs_kdf.py BUILD_DIR [SECONDS]        (needs Xvfb and Debian's kdf)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SETTLE_SECONDS = 10
LOOK_EVERY = 2.0
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_ms(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000.0 / TICKS


def memory_kib(pid):
    sizes = {"Rss": 0, "Pss": 0}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                key = line.split(":")[0]
                if key in sizes:
                    sizes[key] = int(line.split()[1])
    except OSError:
        pass
    return sizes


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                after = stat.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/comm") as comm:
                name = comm.read().strip()
        except OSError:
            continue
        if int(after[1]) == pid and after[0] != "Z":
            found.append((int(entry), name))
    return found


def free_display():
    number = 90
    while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        number += 1
    return f":{number}"


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 120
    window = os.path.join(build, "src", "quarvelin")
    kdf = shutil.which("kdf")
    if not kdf or not shutil.which("Xvfb"):
        sys.exit("needs Xvfb and kdf")
    display = free_display()
    server = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              stderr=subprocess.DEVNULL)
    started = []
    try:
        time.sleep(1.0)
        with tempfile.TemporaryDirectory() as ours_home, tempfile.TemporaryDirectory() as kdf_home:
            os.makedirs(os.path.join(kdf_home, ".config"))
            with open(os.path.join(kdf_home, ".config", "kdfrc"), "w") as config:
                config.write("[KDFConfig]\nUpdateFrequency=2\n")
            base = {key: value for key, value in os.environ.items() if key not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
            base["DISPLAY"] = display
            ours_env = dict(base, HOME=ours_home, XDG_CONFIG_HOME=os.path.join(ours_home, ".config"))
            kdf_env = dict(base, HOME=kdf_home, XDG_CONFIG_HOME=os.path.join(kdf_home, ".config"))
            programs = {
                "quarvelin": subprocess.Popen([window], env=ours_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL),
                "kdf": subprocess.Popen([kdf], env=kdf_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL),
            }
            started.extend(programs.values())
            start = time.monotonic()
            time.sleep(SETTLE_SECONDS)
            cpu_before = {name: cpu_ms(child.pid) for name, child in programs.items()}
            measured_from = time.monotonic()
            most = {"window": 0, "helpers": 0, "sum": 0, "kdf": 0, "rss sum": 0}
            looks = []
            while time.monotonic() - measured_from < seconds:
                time.sleep(LOOK_EVERY)
                ours = programs["quarvelin"].pid
                helpers = children(ours)
                own_sizes = memory_kib(ours)
                helper_sizes = [memory_kib(pid) for pid, _ in helpers]
                own = own_sizes["Pss"]
                helper_pss = sum(sizes["Pss"] for sizes in helper_sizes)
                most["rss sum"] = max(most["rss sum"], own_sizes["Rss"] + sum(sizes["Rss"] for sizes in helper_sizes))
                kdf_pss = memory_kib(programs["kdf"].pid)["Pss"]
                looks.append((time.monotonic() - start, own, helper_pss, [name for _, name in helpers], kdf_pss))
                most["window"] = max(most["window"], own)
                most["helpers"] = max(most["helpers"], helper_pss)
                most["sum"] = max(most["sum"], own + helper_pss)
                most["kdf"] = max(most["kdf"], kdf_pss)
            span = time.monotonic() - measured_from
            cpu_after = {name: cpu_ms(child.pid) for name, child in programs.items()}
            rss = {name: memory_kib(child.pid)["Rss"] for name, child in programs.items()}
    finally:
        for child in started:
            child.terminate()
        for child in started:
            try:
                child.wait(5)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
        server.terminate()
        server.wait()
    print(f"idle on Xvfb, refresh every 2 s, {span:.0f} s measured after {SETTLE_SECONDS} s")
    for name in ("quarvelin", "kdf"):
        per_second = (cpu_after[name] - cpu_before[name]) / span
        print(f"  {name:10} CPU {per_second:6.3f} ms/s   RSS at the end {rss[name] / 1024:6.1f} MiB")
    print(f"  quarvelin / kdf CPU: {(cpu_after['quarvelin'] - cpu_before['quarvelin']) / max(cpu_after['kdf'] - cpu_before['kdf'], 1e-9):.2f}")
    print(f"  most PSS: window {most['window'] / 1024:.1f} MiB, its helpers {most['helpers'] / 1024:.1f} MiB,"
          f" together {most['sum'] / 1024:.1f} MiB; kdf {most['kdf'] / 1024:.1f} MiB")
    print(f"  most RSS of the window and its helpers together: {most['rss sum'] / 1024:.1f} MiB")
    for at, own, helper_pss, names, kdf_pss in looks[:: max(1, len(looks) // 12)]:
        print(f"    {at:5.0f} s  window {own / 1024:5.1f}  helpers {helper_pss / 1024:4.1f} {','.join(names) or '-':28}"
              f"  kdf {kdf_pss / 1024:5.1f} MiB")


if __name__ == "__main__":
    main()
