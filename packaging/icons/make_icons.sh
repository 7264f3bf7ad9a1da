#!/bin/sh
# Renders the hicolor PNGs from the SVG (rsvg-convert, Debian's librsvg2-bin); run after changing it.
set -e
cd "$(dirname "$0")"
for n in 16 22 24 32 48 64 128 256 512; do
  rsvg-convert -w $n -h $n io.github.mirelune.Mirelune.svg -o $n.png
done
