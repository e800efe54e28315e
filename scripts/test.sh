#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer (leak detection on) and UBSan,
# and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-format.sh
bash scripts/check-layers.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DQUARVELIN_SANITIZE=ON -DQUARVELIN_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/test -j"$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
cd build/test
ctest --output-on-failure --timeout 300 -j"$(nproc)"
