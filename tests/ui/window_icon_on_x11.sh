#!/usr/bin/env bash
# The main window's icon as an X11 window manager reads it: _NET_WM_ICON holds a picture in every
# size the program ships, 16 to 256 pixels. Runs the program on Xvfb; exit 77 (skipped) where
# xvfb-run, xprop or xwininfo is missing.
set -euo pipefail
program=$1
expected="16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256"

if [ "${2:-}" != "--on-display" ]; then
  for tool in xvfb-run xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
  done
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" "$program" --on-display
fi

home=$(mktemp -d)
pid=
finish() {
  [ -z "$pid" ] || { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  rm -rf "$home"
}
trap finish EXIT
# Settings of its own, and X11 even where the tests chose Qt's offscreen platform.
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home" "$program" &
pid=$!

# Waits (at most a minute) for the main window and its icon property.
sizes=
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || { echo "the program ended before its window came up"; exit 1; }
  window=$(xwininfo -root -tree | awk '/"Quarvelin XP/ { print $1; exit }' || true)
  if [ -n "$window" ]; then
    sizes=$(xprop -len 100000000 -id "$window" _NET_WM_ICON |
      grep -o 'Icon ([0-9]* x [0-9]*)' | sed 's/Icon (\([0-9]*\) x \([0-9]*\))/\1x\2/' | tr '\n' ' ' | sed 's/ $//' || true)
    [ -z "$sizes" ] || break
  fi
  sleep 0.1
done

echo "_NET_WM_ICON offers: ${sizes:-nothing}"
[ "$sizes" = "$expected" ] || { echo "expected: $expected"; exit 1; }
