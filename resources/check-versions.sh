#!/usr/bin/env bash
# Every place that names the program's version says the project's version: the AppStream release,
# the manual pages, the Debian changelog and both programs' --version.
# Usage: check-versions.sh VERSION METAINFO CHANGELOG MANPAGE... -- PROGRAM...
set -uo pipefail
version=$1 metainfo=$2 changelog=$3
shift 3
failures=0
expect() {  # what, found
  [ "$2" = "$version" ] && return
  echo "$1 says '$2', the project $version"
  failures=$((failures + 1))
}

expect "$metainfo" "$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)"
expect "$changelog" "$(sed -n '1s/^quarvelin (\([^)]*\)).*/\1/p' "$changelog")"
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  expect "$1" "$(sed -n 's/^\.TH .* "Quarvelin XP \([^"]*\)" .*/\1/p' "$1")"
  shift
done
[ $# -gt 0 ] && shift
for program in "$@"; do
  expect "$program --version" "$("$program" --version | sed -n '1s/.* //p')"
done
exit $((failures > 0))
