#!/bin/sh
# Regenerates the PSD fixtures of the import tests and their expected files. Needs ImageMagick
# (Debian imagemagick, whose PSD writer makes the layers) and python3-psd-tools (which marks a
# layer hidden, gives one a Unicode name, empties one, and reads the expected files back).
# Run from this folder; commit the .psd and .expected.json files it writes.
set -eu
IM=/usr/bin/convert

# RGB, 8 bits, PackBits: from the bottom up bg, body (half transparent), hidden, arm (reaching
# left of and above the canvas), head (reaching past it, a gradient of transparency), empty.
$IM -size 40x30 xc:"#102030" \
  \( -size 40x30 xc:"#3060c0" -set label bg \) \
  \( -size 12x10 xc:"rgba(200,40,40,0.5)" -set label body -repage +5+8 \) \
  \( -size 6x4 xc:"#00ff00" -set label hidden -repage +20+3 \) \
  \( -size 6x6 xc:"#ff8000" -set label arm -repage -3-2 \) \
  \( -size 8x8 gradient:yellow-green -alpha set -channel A -fx "i/w" +channel -set label head -repage +36+25 \) \
  \( -size 4x4 xc:none -set label empty -repage +1+1 \) \
  -depth 8 -compress RLE layers.psd

# The same three layers uncompressed: bg, body and head from the bottom up.
$IM -size 40x30 xc:"#102030" \
  \( -size 40x30 xc:"#3060c0" -set label bg \) \
  \( -size 12x10 xc:"rgba(200,40,40,0.5)" -set label body -repage +5+8 \) \
  \( -size 8x8 gradient:yellow-green -alpha set -channel A -fx "i/w" +channel -set label head -repage +30+20 \) \
  -depth 8 -compress None raw.psd

# 16 bits a channel, PackBits, gradients whose low bytes differ.
$IM -size 32x24 xc:"#102030" \
  \( -size 32x24 gradient:"#000000-#ffffff" -set colorspace sRGB -set label sky \) \
  \( -size 10x12 gradient:"rgba(255,0,0,1)-rgba(0,0,255,0.2)" -set label ball -repage +4+6 \) \
  -depth 16 -compress RLE deep16.psd

# The worked example of the layout file: 1024 by 768, one layer "arm" from (10, 20) to (210, 170).
$IM -size 1024x768 xc:"#102030" \( -size 200x150 xc:"#ff0000" -set label arm -repage +10+20 \) \
  -depth 8 -compress RLE arm.psd

# A figure of three opaque parts for the project tests, from the bottom up body, arm and head;
# then the same with the arm moved to the other side of the body.
for place in +135+55:figure +45+55:figure_moved; do
  $IM -size 200x160 xc:"#102030" \
    \( -size 60x80 xc:"#d08040" -set label body -repage +70+50 \) \
    \( -size 20x60 xc:"#4080d0" -set label arm -repage ${place%%:*} \) \
    \( -size 40x40 xc:"#e0c0a0" -set label head -repage +80+5 \) \
    -depth 8 -compress RLE ${place#*:}.psd
done

/usr/bin/python3 - <<'PY'
from psd_tools import PSDImage

for name in ("layers.psd", "raw.psd", "deep16.psd", "arm.psd", "figure.psd", "figure_moved.psd"):
    data = open(name, "rb").read()
    # This ImageMagick writes the normal blend mode's key byte-swapped, which psd-tools refuses.
    open(name, "wb").write(data.replace(b"8BIMmron", b"8BIMnorm"))

psd = PSDImage.open("layers.psd")
for layer in psd.descendants():
    if layer.name == "hidden":
        layer.visible = False
    if layer.name == "arm":
        layer.name = "Ärm ✋"
    if layer.name == "empty":
        # An empty layer as painting programs store one: no rectangle, no samples.
        record = layer._record
        record.top = record.left = record.bottom = record.right = 0
        for channel in layer._channels:
            channel.set_data(b"", 0, 0, psd.depth)
psd.save("layers.psd")
PY

for name in layers raw deep16; do
  /usr/bin/python3 dump_with_psd_tools.py $name.psd > $name.expected.json
done
/usr/bin/python3 dump_with_psd_tools.py arm.psd --no-pixels > arm.expected.json
