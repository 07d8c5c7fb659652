#!/bin/sh
# Regenerates the atlas page picture of the skeleton conversion tests (hero.atlas and hero.json
# are written by hand). Needs ImageMagick. Run from this folder; commit the .png it writes.
# Regions as hero.atlas places them, origin top left: body, arm, head, and tail (packed turned).
set -eu
IM=/usr/bin/convert
$IM -size 256x256 xc:none \
  -fill "#c04020" -draw "rectangle 16,16 111,79" \
  -fill "#20a040" -draw "rectangle 128,16 223,47" \
  -fill "#2040c0" -draw "rectangle 16,112 79,175" \
  -fill "#c0c020" -draw "rectangle 128,112 159,207" \
  PNG32:hero.png
