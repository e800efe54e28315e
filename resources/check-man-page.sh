#!/usr/bin/env bash
# Formats a manual page with groff's warnings on; fails on any warning. Exit 77 (skip) without groff.
set -euo pipefail
command -v groff >/dev/null || exit 77
warnings=$(groff -man -ww -z "$1" 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
