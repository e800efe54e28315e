#!/usr/bin/env bash
# Fails when a source includes from a layer above its own, or uses Qt below the windows.
# Layers, lowest first: base; platform interfaces; drives and settings; the Linux services;
# ui; app. The terminal view (cli) stands beside ui, on the Linux services.
# src/CMakeLists.txt links the targets in the same order.
set -euo pipefail
cd "$(dirname "$0")/.."

# The Linux files that may use Qt (the library quarvelin_platform_qt) and the one file that
# puts the Linux machine together.
qt_linux_files='^src/platform/linux/(window_system_linux\.(h|cpp)|file_manager_linux\.(h|cpp)|linux_machine\.h)$'
machine_file='^src/app/main\.cpp$'

failures=0
fail() {
  echo "$1: $2" >&2
  failures=$((failures + 1))
}

# Prints every project include of a file as its path (drives/size_texts.h).
project_includes() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"; }
uses_qt() { grep -Eq '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$1"; }

# allowed: an extended regex over include paths.
check_folder() {
  local files="$1" allowed="$2" qt_allowed="$3"
  local f inc
  while read -r f; do
    [ -n "$f" ] || continue
    while read -r inc; do
      [ -n "$inc" ] || continue
      [[ "$inc" =~ $allowed ]] || [[ "$f" =~ $machine_file && "$inc" =~ ^platform/linux/ ]] ||
        fail "$f" "includes $inc from a layer it may not use"
    done < <(project_includes "$f")
    if [ "$qt_allowed" = no ] && ! [[ "$f" =~ $qt_linux_files ]] && uses_qt "$f"; then
      fail "$f" "uses Qt below the windows"
    fi
  done <<<"$files"
}

sources() { find "$@" -maxdepth "${DEPTH:-99}" \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort; }

interfaces='^(base|platform)/[^/]+$'
core='^(base/|platform/[^/]+$|drives/|settings/)'
check_folder "$(sources src/base)" '^base/' no
check_folder "$(DEPTH=1 sources src/platform)" "$interfaces" no
check_folder "$(sources src/drives src/settings)" "$core" no
check_folder "$(sources src/probe)" '^(base/|platform/[^/]+$|platform/linux/unique_fd\.h$|probe/)' no
check_folder "$(sources src/platform/linux)" '^(base|platform|probe)/' no
# The terminal view: the Linux services and the drive records, never Qt.
check_folder "$(sources src/cli)" '^(base/|platform/|probe/|drives/|settings/|cli/)' no
check_folder "$(sources src/ui)" '^(base/|platform/[^/]+$|drives/|settings/|ui/)' yes
check_folder "$(sources src/app)" '^(base/|platform/[^/]+$|drives/|settings/|ui/|app/)' yes
# Test support and the unit tests link no Qt and no Linux services; the Linux tests link no windows.
check_folder "$(sources tests/unit)" '^(base/|platform/[^/]+$|drives/|settings/|cli/|probe/probe_messages\.h$|[^/]+$)' no
check_folder "$(sources tests/support | grep -v -e ui_events.h -e ui_test_main.cpp)" \
  '^(base/|platform/[^/]+$|drives/|settings/|[^/]+$)' no
check_folder "$(sources tests/linux)" '^(base/|platform/|probe/|drives/|settings/|\.\./drives/[^/]+$|[^/]+$)' no

if [ "$failures" -ne 0 ]; then
  echo "$failures include(s) against the layers (see src/CMakeLists.txt)" >&2
  exit 1
fi
