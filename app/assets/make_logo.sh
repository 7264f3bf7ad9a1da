#!/bin/sh
# Draws the logo: a crescent moon over a small calendar dot row on the brand gradient, as raw
# RGBA pixels at each size it is drawn at (48 and 100 points, and their doubles), so the client
# shows it without decoding or scaling an image.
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
  /tmp/mirelune_logo.png
for n in 48 96 100 200; do
  convert /tmp/mirelune_logo.png -resize ${n}x${n} -depth 8 rgba:logo-$n.rgba
done
rm -f /tmp/mirelune_bg.png /tmp/mirelune_moon.png /tmp/mirelune_logo.png
