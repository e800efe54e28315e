#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its SVG with rsvg-convert (Debian: librsvg2-bin); run
# it after changing the SVG. The PNGs are
# committed so that the build needs no SVG renderer).
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" quarvelin.svg -o "quarvelin-$size.png"
done
