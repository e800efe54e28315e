#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts it.
# Without a display it starts on a virtual X display, saves a screenshot and stops again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUARVELIN_BUILD_TESTS=OFF -DQUARVELIN_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target quarvelin
program="$PWD/build/release/src/quarvelin"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$program_pid" "$xvfb_pid" 2>/dev/null || true' EXIT
sleep 1
DISPLAY="$display" "$program" &
program_pid=$!
sleep 5
shot="$PWD/build/release/quarvelin-screenshot.png"
DISPLAY="$display" import -window root "$shot"
kill -0 "$program_pid"  # still running after its first refreshes
echo "Quarvelin is running; screenshot: $shot"
