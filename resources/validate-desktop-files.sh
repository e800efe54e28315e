#!/usr/bin/env bash
# Checks the desktop entry (desktop-file-validate, not even a hint allowed) or the AppStream metainfo
# (appstreamcli validate, offline). Exits 77 (skipped) where the validator is not installed.
set -uo pipefail
kind=$1
file=$2

case "$kind" in
  entry)
    command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate is not installed"; exit 77; }
    report=$(desktop-file-validate "$file" 2>&1)
    status=$?
    echo "$report"
    [ "$status" -eq 0 ] && [ -z "$report" ]
    ;;
  metainfo)
    command -v appstreamcli >/dev/null || { echo "appstreamcli is not installed"; exit 77; }
    appstreamcli validate --no-net --explain "$file"
    ;;
  *)
    echo "usage: $0 entry|metainfo FILE" >&2
    exit 2
    ;;
esac
