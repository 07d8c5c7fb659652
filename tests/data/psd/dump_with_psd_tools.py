#!/usr/bin/python3
"""Prints what python3-psd-tools reads in a PSD file, as the JSON the import tests compare
with: the canvas size, then every layer topmost first with its name, box, hidden flag and
RGBA pixels (hex; left out with --no-pixels)."""
import json
import sys

from psd_tools import PSDImage


def layer_rgba(layer):
    image = layer.topil()
    if image is None:
        return ""
    return image.convert("RGBA").tobytes().hex()


def main():
    path = sys.argv[1]
    pixels = "--no-pixels" not in sys.argv
    psd = PSDImage.open(path)
    layers = []
    # descendants() runs from the bottom layer up; the reader lists the topmost first.
    for layer in reversed(list(psd.descendants())):
        entry = {"name": layer.name, "box": list(layer.bbox),
                 "hidden": not layer.visible}
        if pixels and layer.bbox != (0, 0, 0, 0):
            entry["rgba"] = layer_rgba(layer)
        layers.append(entry)
    json.dump({"width": psd.width, "height": psd.height, "depth": psd.depth, "layers": layers}, sys.stdout,
              indent=1, ensure_ascii=False)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
