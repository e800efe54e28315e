#!/usr/bin/env bash
# Whole-process timing of `quarvelin-drives --records` against `df` and `findmnt --df`, side by
# side in one run, on this machine's mount table and on tables of 1,000 and 5,000 tmpfs mounts
# made in a private mount namespace (needs root; the mounts vanish with the namespace).
#
#   bench/drives_vs_df.sh [path/to/quarvelin-drives]     (default: build/release/src/quarvelin-drives,
#                                                          built as Release when missing)
# Prints, per table size, the mean wall time of each command and the ratios quarvelin-drives / df and
# quarvelin-drives / findmnt (below 1: quarvelin-drives is faster), then the same for CPU time (user
# and system of the whole process, its probe helper included). Uses hyperfine for wall time when
# installed, else a plain loop.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-20}
SIZES=${SIZES:-"1000 5000"}

if [ "${1:-}" = "--inside" ]; then
  inside=1
  drives=$2
  count=$3
else
  inside=0
  drives=${1:-build/release/src/quarvelin-drives}
fi

# Mean wall time in ms of one command, run RUNS times after two warm-up runs.
mean_ms() {
  if command -v hyperfine >/dev/null; then
    local csv
    csv=$(mktemp)
    hyperfine -N --warmup 2 --runs "$RUNS" --export-csv "$csv" -- "$*" >/dev/null 2>&1
    awk -F, 'NR == 2 { printf "%.3f", $2 * 1000 }' "$csv"
    rm -f "$csv"
  else
    "$@" >/dev/null 2>&1 || true
    "$@" >/dev/null 2>&1 || true
    local start end
    start=$(date +%s%N)
    for ((i = 0; i < RUNS; i++)); do "$@" >/dev/null 2>&1 || true; done
    end=$(date +%s%N)
    awk -v ns=$((end - start)) -v runs="$RUNS" 'BEGIN { printf "%.3f", ns / runs / 1e6 }'
  fi
}

# Sets CHILDREN_CPU_MS to the CPU time in ms that this shell's finished children have used so far
# (user + system). Not to be called in $(...): a subshell has no children of its own.
children_cpu_ms() {
  local file
  file=$(mktemp)
  times >"$file"
  CHILDREN_CPU_MS=$(awk 'NR == 2 { total = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/);
    total += p[1] * 60000 + p[2] * 1000 } printf "%.3f", total }' "$file")
  rm -f "$file"
}

# Mean CPU time in ms of one command's whole process (and the processes it waits for), run RUNS
# times after a warm-up run.
mean_cpu_ms() {
  "$@" >/dev/null 2>&1 || true
  local before after
  children_cpu_ms
  before=$CHILDREN_CPU_MS
  for ((i = 0; i < RUNS; i++)); do "$@" >/dev/null 2>&1 || true; done
  children_cpu_ms
  after=$CHILDREN_CPU_MS
  awk -v b="$before" -v a="$after" -v runs="$RUNS" 'BEGIN { printf "%.3f", (a - b) / runs }'
}

# One line of results for the mount table as it is now.
measure() {
  local label=$1 mounts ours df findmnt
  mounts=$(wc -l </proc/self/mountinfo)
  ours=$(mean_ms "$drives" --records)
  df=$(mean_ms df)
  findmnt=$(mean_ms findmnt --df)
  awk -v l="$label" -v m="$mounts" -v o="$ours" -v d="$df" -v f="$findmnt" 'BEGIN {
    printf "%-14s %7d %12.2f %10.2f %14.2f %12.2f %16.2f   wall\n", l, m, o, d, f, o / d, o / f }'
  ours=$(mean_cpu_ms "$drives" --records)
  df=$(mean_cpu_ms df)
  findmnt=$(mean_cpu_ms findmnt --df)
  awk -v l="$label" -v m="$mounts" -v o="$ours" -v d="$df" -v f="$findmnt" 'BEGIN {
    printf "%-14s %7d %12.2f %10.2f %14.2f %12.2f %16.2f   cpu\n", l, m, o, d, f, o / d, o / f }'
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

printf "%-14s %7s %12s %10s %14s %12s %16s\n" table mounts "drives ms" "df ms" "findmnt ms" "drives/df" "drives/findmnt"
measure "this machine"
if [ "$(id -u)" -ne 0 ]; then
  echo "(the 1,000- and 5,000-mount tables need root for a private mount namespace)" >&2
  exit 0
fi
for count in $SIZES; do
  unshare --mount --propagation private bash "$0" --inside "$drives" "$count"
done
