#!/usr/bin/env bash
# Whole-process timing of `quarvelin-drives --records` against `df` and `findmnt --df`, side by
# side in one run, on this machine's mount table and on tables of 1,000 and 5,000 tmpfs mounts
# made in a private mount namespace (needs root; the mounts vanish with the namespace).
#
#   bench/drives_vs_df.sh [path/to/quarvelin-drives]     (default: build/release/src/quarvelin-drives,
#                                                          built as Release when missing)
# Prints, per table size, the median wall time of each command and the ratios quarvelin-drives / df,
# quarvelin-drives / timeout 10 df (a df that cannot hang for ever: two process starts, as ours) and
# quarvelin-drives / findmnt (below 1: quarvelin-drives is faster), then the same for CPU time (user
# and system of the whole process, its probe helper included). The commands run interleaved.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-40}
SIZES=${SIZES:-"1000 5000"}

if [ "${1:-}" = "--inside" ]; then
  inside=1
  drives=$2
  count=$3
else
  inside=0
  drives=${1:-build/release/src/quarvelin-drives}
fi

# One line of wall times and one of CPU times for the mount table as it is now: each command
# (quarvelin-drives --records, df, timeout 10 df, findmnt --df) run RUNS times, interleaved (one run
# of each in turn, after a warm-up round), whole processes with the processes they wait for; the
# medians in ms and the ratios of quarvelin-drives to df, to timeout 10 df and to findmnt.
measure() {
  local label=$1
  python3 - "$label" "$RUNS" "$drives" <<'PYTHON'
import os, statistics, sys, time

label, runs, drives = sys.argv[1], int(sys.argv[2]), sys.argv[3]
commands = {"drives": [drives, "--records"], "df": ["df"], "timeout df": ["timeout", "10", "df"],
            "findmnt": ["findmnt", "--df"]}
null = os.open(os.devnull, os.O_WRONLY)

def run(argv):
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=[
        (os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
    _, _, usage = os.wait4(pid, 0)
    return (time.perf_counter() - start) * 1000, (usage.ru_utime + usage.ru_stime) * 1000

wall = {name: [] for name in commands}
cpu = {name: [] for name in commands}
for round in range(runs + 1):
    for name, argv in commands.items():
        w, c = run(argv)
        if round > 0:
            wall[name].append(w)
            cpu[name].append(c)
mounts = sum(1 for _ in open("/proc/self/mountinfo"))
for kind, times in (("wall", wall), ("cpu", cpu)):
    m = {name: statistics.median(values) for name, values in times.items()}
    print(f"{label:<14} {mounts:7d} {m['drives']:10.2f} {m['df']:8.2f} {m['timeout df']:12.2f} {m['findmnt']:11.2f}"
          f" {m['drives'] / m['df']:10.2f} {m['drives'] / m['timeout df']:18.2f} {m['drives'] / m['findmnt']:15.2f}   {kind}")
PYTHON
}

if [ "$inside" = 1 ]; then
  folder=$(mktemp -d)
  for ((i = 0; i < count; i++)); do
    mkdir "$folder/m$i"
    mount -t tmpfs -o size=1m "bench$i" "$folder/m$i"
  done
  measure "$count tmpfs"
  exit 0
fi

if [ ! -x "$drives" ]; then
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j2 --target quarvelin-drives quarvelin-probe >/dev/null
fi
drives=$(realpath "$drives")

printf "%-14s %7s %10s %8s %12s %11s %10s %18s %15s\n" table mounts "drives ms" "df ms" "timeout df" "findmnt ms" \
  "drives/df" "drives/timeout df" "drives/findmnt"
measure "this machine"
if [ "$(id -u)" -ne 0 ]; then
  echo "(the 1,000- and 5,000-mount tables need root for a private mount namespace)" >&2
  exit 0
fi
for count in $SIZES; do
  unshare --mount --propagation private bash "$0" --inside "$drives" "$count"
done
