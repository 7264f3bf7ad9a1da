#!/bin/sh
# Draws logo.png: a crescent moon over a small calendar dot row on the brand gradient.
set -e
cd "$(dirname "$0")"
S=512
convert -size ${S}x${S} gradient:'#667EEA'-'#764BA2' -virtual-pixel edge -distort SRT -45 -alpha set \
  \( -size ${S}x${S} xc:none -fill white -draw "roundrectangle 0,0 511,511 148,148" \) \
  -compose DstIn -composite /tmp/mirelune_bg.png
# Crescent: a full disc minus an offset disc.
convert -size ${S}x${S} xc:none -fill white -draw "circle 236,236 236,96" \
  \( -size ${S}x${S} xc:none -fill white -draw "circle 300,190 300,70" \) \
  -compose DstOut -composite /tmp/mirelune_moon.png
convert /tmp/mirelune_bg.png /tmp/mirelune_moon.png -compose Over -composite \
  -fill white -draw "polygon 384,150 396,186 432,198 396,210 384,246 372,210 336,198 372,186" \
  -fill 'rgba(255,255,255,0.85)' -draw "circle 176,404 176,388" -draw "circle 236,404 236,388" -draw "circle 296,404 296,388" \
  -resize 256x256 -depth 8 logo.png
rm -f /tmp/mirelune_bg.png /tmp/mirelune_moon.png
