#!/usr/bin/env python3
"""What the drives' own sections of the window's settings file add to a whole `quarvelin-drives --check`:
the same run with 0 (the reference), 2 500, 5 000 and 10 000 `[Drive ...]` sections in the settings file
beside the executable, interleaved, medians of wall time.

Usage: bench/drive_sections_check.py BUILD_DIR [ROUNDS]  (BUILD_DIR as bench/run.sh makes it: build/bench)
An existing settings file beside the executable is put back afterwards.
"""
import os
import statistics
import subprocess
import sys
import time

SIZES = [0, 2500, 5000, 10000]


def settings_with(sections):
    lines = ["[Options]", "Warning Level=90", "Refresh Speed=2000"]
    for n in range(sections):
        lines.append(f"[Drive UUID=0b1c-{n}]" if n % 2 == 0 else f"[Drive /srv/disk{n}]")
        lines.append(f"Warning Level={50 + n % 50}")
        if n % 3 == 0:
            lines.append("Hidden=1")
    return "\n".join(lines) + "\n"


def timed_run(program):
    start = time.perf_counter()
    subprocess.run([program, "--check"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/bench"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    program = os.path.join(build, "src", "quarvelin-drives")
    settings = os.path.join(build, "src", "quarvelin.ini")
    saved = open(settings, "rb").read() if os.path.exists(settings) else None
    texts = {size: settings_with(size) for size in SIZES}
    times = {size: [] for size in SIZES}
    try:
        for _ in range(rounds):
            for size in SIZES:
                with open(settings, "w") as file:
                    file.write(texts[size])
                times[size].append(timed_run(program))
    finally:
        if saved is None:
            os.remove(settings)
        else:
            with open(settings, "wb") as file:
                file.write(saved)
    reference = statistics.median(times[0])
    print(f"{'sections':>8}  {'median s':>9}  {'added s':>8}  {'ratio':>6}")
    for size in SIZES:
        median = statistics.median(times[size])
        print(f"{size:>8}  {median:>9.3f}  {median - reference:>8.3f}  {median / reference:>6.2f}")


if __name__ == "__main__":
    main()
