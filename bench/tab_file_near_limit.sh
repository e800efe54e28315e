#!/usr/bin/env bash
# A saved mount table near the 64 MB limit: wall time and peak memory of
# `quarvelin-drives --records --tab-file` against `findmnt --tab-file` (libmount's own reader) on the
# same file, in one run, as ratios (below 1: quarvelin-drives needs less), and the peak memory as a
# multiple of the file's size.
#
#   bench/tab_file_near_limit.sh [path/to/quarvelin-drives]   (default: build/release/src/quarvelin-drives)
set -euo pipefail
cd "$(dirname "$0")/.."

drives=${1:-build/release/src/quarvelin-drives}
[ -x "$drives" ] || { echo "no $drives: build it first (cmake --build build/release)" >&2; exit 1; }
command -v findmnt >/dev/null || { echo "findmnt is missing (util-linux)" >&2; exit 1; }

table=$(mktemp --suffix=.mountinfo)
trap 'rm -f "$table"' EXIT
grep ' / / ' /proc/self/mountinfo | head -n 1 >"$table"
awk 'BEGIN { size = 0; for (n = 1; size < 63 * 1024 * 1024; ++n) {
  line = sprintf("%d 1 0:%d / /nowhere/some/rather/long/folder/x%07d rw,nosuid,nodev,relatime shared:1 - tmpfs tmpfs rw,size=1024k",
                 n + 100000, n % 200000 + 100, n)
  print line; size += length(line) + 1 } }' >>"$table"
bytes=$(stat -c %s "$table")

# "seconds kilobytes" of one run.
measure() {
  /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -n 1
}

read -r ours_s ours_kb < <(measure "$drives" --records --tab-file "$table")
read -r ref_s ref_kb < <(measure findmnt --tab-file "$table" --raw)
awk -v os="$ours_s" -v okb="$ours_kb" -v rs="$ref_s" -v rkb="$ref_kb" -v b="$bytes" 'BEGIN {
  printf "table: %.1f MB\n", b / 1048576
  printf "quarvelin-drives: %.2f s, %.0f MB peak (%.1f x the file)\n", os, okb / 1024, okb * 1024 / b
  printf "findmnt:          %.2f s, %.0f MB peak (%.1f x the file)\n", rs, rkb / 1024, rkb * 1024 / b
  printf "ratio quarvelin-drives / findmnt: time %.2f, memory %.2f\n", os / rs, okb / rkb }'
