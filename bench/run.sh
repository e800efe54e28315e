#!/usr/bin/env bash
# Builds the benchmarks (Release, build/bench) and runs them in one go: the drive survey on an
# unchanged table of this machine and of 20, 1,000 and 5,000 lines against its two floors (one
# statvfs per drive in this process; one round trip to a helper making those statvfs calls), the
# table reader alone, a changed table's parse and listing, the drives' sections of the settings
# file (0 to 10 000: read and saved in the program, and what they add to a whole --check), and
# start-up and peak memory against a bare Qt window, offscreen and, where xvfb-run is present, on
# Xvfb. Arguments go to the survey
# benchmarks (e.g. --benchmark_min_time=2).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQUARVELIN_BUILD_TESTS=OFF -DQUARVELIN_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)" >/dev/null
build/bench/bench/quarvelin_bench \
  --benchmark_filter='^BM_(DriveSurvey|MountTable|DriveListing|HistorySample|DriveSections)' --benchmark_counters_tabular=true "$@"
python3 bench/drive_sections_check.py build/bench
env -u DISPLAY -u WAYLAND_DISPLAY python3 bench/startup.py build/bench
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" python3 bench/startup.py build/bench
fi
