#!/usr/bin/env bash
# Fails when a source includes from a layer above its own, or uses Qt where its layer may not.
# The layers and what each may include are src/layers.txt; the tests' folders are checked below.
set -euo pipefail
cd "$(dirname "$0")/.."

failures=0
fail() {
  echo "$1: $2" >&2
  failures=$((failures + 1))
}

# Prints every project include of a file as its path (drives/size_texts.h).
project_includes() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"; }
uses_qt() { grep -Eq '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$1"; }

# files: one path a line; allowed: an extended regex over include paths.
check_files() {
  local files="$1" allowed="$2" qt_allowed="$3"
  local f inc
  while read -r f; do
    [ -n "$f" ] || continue
    while read -r inc; do
      [ -n "$inc" ] || continue
      [[ "$inc" =~ $allowed ]] || fail "$f" "includes $inc from a layer it may not use"
    done < <(project_includes "$f")
    if [ "$qt_allowed" = no ] && uses_qt "$f"; then
      fail "$f" "uses Qt where its layer may not"
    fi
  done <<<"$files"
}

sources() { find "$@" \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort; }

# src: one check per line of src/layers.txt; a file's own line takes it out of its folder's check.
mapfile -t layer_lines < <(grep -Ev '^[[:space:]]*(#|$)' src/layers.txt)
file_entries=$(for line in "${layer_lines[@]}"; do read -r entry _ <<<"$line"; [[ "$entry" == */* ]] && echo "src/$entry"; done || true)
declare -A seen=()
for line in "${layer_lines[@]}"; do
  read -r entry qt uses <<<"$line"
  allowed="^($(tr ' ' '|' <<<"$entry${uses:+ $uses}"))/"
  if [[ "$entry" == */* ]]; then
    check_files "src/$entry" "$allowed|^${entry%%/*}/" "$qt"
    continue
  fi
  [ -d "src/$entry" ] || fail "src/layers.txt" "names $entry, which is not a folder of src"
  for used in $uses; do
    [ -n "${seen[$used]:-}" ] || fail "src/layers.txt" "$entry may include $used, which is not above it in the file"
  done
  seen[$entry]=1
  check_files "$(sources "src/$entry" | grep -vxF "$file_entries" || true)" "$allowed" "$qt"
done
# Every folder of src is a layer.
for d in src/*/; do
  d=${d#src/} d=${d%/}
  [ -n "${seen[$d]:-}" ] || fail "src/$d" "is not in src/layers.txt"
done

# Tests: the unit tests and test support link no Qt and no Linux services; the Linux tests link no windows.
check_files "$(sources tests/unit)" '^(base/|platform/|drives/|settings/|fleet/|cli/|probe/probe_messages\.h$|app/command_line\.h$|[^/]+$)' no
check_files "$(sources tests/support | grep -v -e ui_events.h -e ui_test_main.cpp)" \
  '^(base/|platform/|drives/|settings/|[^/]+$)' no
check_files "$(sources tests/linux)" '^(base/|platform/|probe/|scan/|linux/|drives/|settings/|fleet/|\.\./(drives|cli)/[^/]+$|[^/]+$)' no

if [ "$failures" -ne 0 ]; then
  echo "$failures include(s) against the layers (see src/layers.txt)" >&2
  exit 1
fi
