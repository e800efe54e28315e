#!/usr/bin/env python3
"""What fills a drive: the scan against du, gdu and ncdu, and against the floor, on one warm tree.

Makes a tree of 400 000 files in 100 000 folders (10 x 100 x 100 folders of 4 files each, one file
in ten holding a page of data) on a tmpfs of its own, in a private mount namespace (needs root; the
mount vanishes with the namespace), reads it once to warm it, then runs in turns, ROUNDS times each:

  scan    quarvelin_usage_scan_bench: the scan helper's whole scan, as the program starts it
  floor   quarvelin_usage_floor_bench: one thread, openat + getdents64 + fstatat, nothing kept
  du      du -sx
  gdu     gdu -n -p -x          (when installed)
  ncdu    ncdu -o /dev/null -x  (when installed)

and reports per command the median wall time, the median CPU time (user + system, the process and
the processes it waited for) and the largest peak RSS of one process (GNU time's), then the scan's ratios to each.

With --flat N the tree is one folder holding N empty files instead (a folder of a million files:
the scan must neither stall on it nor keep a row per file).

Usage: bench/usage_vs_du.py BUILD_DIR [ROUNDS] [--flat N]   (BUILD_DIR: a Release build with the benchmarks)
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TOP, MIDDLE, LEAVES, FILES = 10, 100, 100, 4


def make_tree(root):
    data = b"q" * 4096
    for a in range(TOP):
        for b in range(MIDDLE):
            for c in range(LEAVES):
                folder = os.path.join(root, str(a), str(b), str(c))
                os.makedirs(folder)
                for f in range(FILES):
                    fd = os.open(os.path.join(folder, f"f{f}"), os.O_WRONLY | os.O_CREAT, 0o644)
                    if (c * FILES + f) % 10 == 0:
                        os.write(fd, data)
                    os.close(fd)


def make_flat_folder(root, count):
    os.makedirs(root)
    folder = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for f in range(count):
            os.close(os.open(f"f{f}", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=folder))
    finally:
        os.close(folder)


def run_once(command):
    """Wall time, CPU time and peak RSS (MiB) of the command's largest process, by GNU time."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.monotonic_ns()
        status = subprocess.call(["/usr/bin/time", "-o", report.name, "-f", "%U %S %M"] + command,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = (time.monotonic_ns() - start) / 1e9
        user, system, peak_kib = report.read().split()[-3:]
    return wall, float(user) + float(system), int(peak_kib) / 1024.0, status


def main():
    arguments = sys.argv[1:]
    flat = None
    if "--flat" in arguments:
        at = arguments.index("--flat")
        flat = int(arguments[at + 1])
        del arguments[at:at + 2]
    build = os.path.abspath(arguments[0])
    rounds = int(arguments[1]) if len(arguments) > 1 else 5
    if os.environ.get("QUARVELIN_BENCH_INSIDE") != "1":
        env = dict(os.environ, QUARVELIN_BENCH_INSIDE="1")
        return subprocess.call(["unshare", "-m", "--propagation", "private", sys.executable] + sys.argv, env=env)
    helper = os.path.join(build, "src", "quarvelin-scan")
    commands = {
        "scan": [os.path.join(build, "bench", "quarvelin_usage_scan_bench"), helper],
        "floor": [os.path.join(build, "bench", "quarvelin_usage_floor_bench")],
        "du": ["du", "-sx"],
    }
    if shutil.which("gdu"):
        commands["gdu"] = ["gdu", "-n", "-p", "-x"]
    if shutil.which("ncdu"):
        commands["ncdu"] = ["ncdu", "-o", "/dev/null", "-x"]
    with tempfile.TemporaryDirectory(prefix="quarvelin-usage-bench-") as place:
        subprocess.check_call(["mount", "-t", "tmpfs", "-o", "size=4g,nr_inodes=2m", "tmpfs", place])
        try:
            root = os.path.join(place, "tree")
            started = time.monotonic()
            if flat:
                make_flat_folder(root, flat)
            else:
                make_tree(root)
            files = flat or TOP * MIDDLE * LEAVES * FILES
            shape = "one folder" if flat else "a tree"
            print(f"{shape} of {files} files made in {time.monotonic() - started:.1f} s")
            for name, command in commands.items():
                wall, cpu, rss, status = run_once(command + [root])  # warm-up, and a check
                if status != 0:
                    print(f"{name}: exit status {status}; left out")
            results = {name: [] for name in commands}
            for _ in range(rounds):
                for name, command in commands.items():
                    results[name].append(run_once(command + [root]))
        finally:
            subprocess.call(["umount", place])
    print(f"{'command':8} {'wall s':>8} {'CPU s':>8} {'peak MiB':>9}")
    medians = {}
    for name, runs in results.items():
        wall = statistics.median(r[0] for r in runs)
        cpu = statistics.median(r[1] for r in runs)
        rss = max(r[2] for r in runs)
        medians[name] = (wall, cpu, rss)
        print(f"{name:8} {wall:8.3f} {cpu:8.3f} {rss:9.1f}")
    scan = medians["scan"]
    print("scan / other (below 1: the scan is faster or smaller)")
    print(f"{'against':8} {'wall':>8} {'CPU':>8} {'peak':>9}")
    for name, (wall, cpu, rss) in medians.items():
        if name != "scan":
            print(f"{name:8} {scan[0] / wall:8.2f} {scan[1] / cpu:8.2f} {scan[2] / rss:9.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
