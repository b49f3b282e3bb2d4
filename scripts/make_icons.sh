#!/usr/bin/env bash
# Renders the PNG sizes of the application icon from its SVG into
# desktop/icons/<size>/. The PNGs are committed; run this after changing the
# SVG. Needs rsvg-convert (Debian librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../desktop/icons"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$size"
  rsvg-convert -w "$size" -h "$size" org.morvane.Morvane.svg -o "$size/org.morvane.Morvane.png"
done
