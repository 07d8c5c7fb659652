#!/usr/bin/env python3
"""Writes character.obj and character.png beside this script: a blocky figure facing +z (a
head on a torso, an arm on each side) as one mesh of quads, with a 64 x 64 texture of four
flat quarters, each part's UVs inside one quarter:
    head  green (0, 200, 0)    top left      torso red (220, 0, 0)     top right
    arms  blue (0, 0, 220)     bottom left   unused yellow (230, 230, 0) bottom right
And cube.obj, cube.mtl and cube.png: a unit cube from (0, 0, 0) to (1, 1, 1) of eight points
whose material names its texture, a 64 x 64 picture of the same four quarters that each face
shows whole.
Run it again after changing the figure; the files are committed."""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# (name, min corner, max corner, uv quarter (u0, v0) with v upwards as OBJ has it)
PARTS = [
    ("head", (-0.3, 1.25, -0.3), (0.3, 1.85, 0.3), (0.0, 0.5)),
    ("torso", (-0.5, 0.0, -0.25), (0.5, 1.15, 0.25), (0.5, 0.5)),
    ("arm_left", (-0.85, 0.1, -0.15), (-0.6, 1.05, 0.15), (0.0, 0.0)),
    ("arm_right", (0.6, 0.1, -0.15), (0.85, 1.05, 0.15), (0.0, 0.0)),
]

# Each face of a box: its normal and its four corners as (x, y, z) picks of min (0) or max (1),
# counter-clockwise seen from outside.
FACES = [
    ((0, 0, 1), [(0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]),
    ((0, 0, -1), [(1, 0, 0), (0, 0, 0), (0, 1, 0), (1, 1, 0)]),
    ((1, 0, 0), [(1, 0, 1), (1, 0, 0), (1, 1, 0), (1, 1, 1)]),
    ((-1, 0, 0), [(0, 0, 0), (0, 0, 1), (0, 1, 1), (0, 1, 0)]),
    ((0, 1, 0), [(0, 1, 1), (1, 1, 1), (1, 1, 0), (0, 1, 0)]),
    ((0, -1, 0), [(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)]),
]


def write_obj(path):
    lines = ["# A blocky figure for the projection tool's tests; made by make_character.py.", "o character"]
    vertices, uvs, normals, faces = [], [], [], []
    for normal, _ in FACES:
        normals.append(normal)
    for _, lo, hi, (u0, v0) in PARTS:
        # A square well inside the quarter, so filtering never reaches the next one.
        base_uv = len(uvs)
        uvs += [(u0 + 0.1, v0 + 0.1), (u0 + 0.4, v0 + 0.1), (u0 + 0.4, v0 + 0.4), (u0 + 0.1, v0 + 0.4)]
        for n, (_, corners) in enumerate(FACES):
            base_v = len(vertices)
            for pick in corners:
                vertices.append(tuple(hi[a] if pick[a] else lo[a] for a in range(3)))
            faces.append([(base_v + k + 1, base_uv + k + 1, n + 1) for k in range(4)])
    lines += ["v %g %g %g" % v for v in vertices]
    lines += ["vt %g %g" % t for t in uvs]
    lines += ["vn %g %g %g" % n for n in normals]
    lines += ["f " + " ".join("%d/%d/%d" % c for c in face) for face in faces]
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


def write_png(path, width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                  chunk(b"IEND", b""))


def quarter_colour(x, y):
    top, left = y < 32, x < 32
    if top:
        return (0, 200, 0, 255) if left else (220, 0, 0, 255)
    return (0, 0, 220, 255) if left else (230, 230, 0, 255)


def write_cube(folder):
    lines = ["# A textured unit cube of eight points; made by make_character.py.", "mtllib cube.mtl", "o cube"]
    lines += ["v %d %d %d" % ((k >> 0) & 1, (k >> 1) & 1, (k >> 2) & 1) for k in range(8)]
    lines += ["vt 0 0", "vt 1 0", "vt 1 1", "vt 0 1"]
    lines += ["vn %g %g %g" % n for n, _ in FACES]
    lines.append("usemtl skin")
    for n, (_, corners) in enumerate(FACES):
        points = [x | (y << 1) | (z << 2) for x, y, z in corners]
        lines.append("f " + " ".join("%d/%d/%d" % (p + 1, k + 1, n + 1) for k, p in enumerate(points)))
    with open(os.path.join(folder, "cube.obj"), "w") as out:
        out.write("\n".join(lines) + "\n")
    with open(os.path.join(folder, "cube.mtl"), "w") as out:
        out.write("newmtl skin\nKd 1 1 1\nmap_Kd cube.png\n")
    write_png(os.path.join(folder, "cube.png"), 64, 64, quarter_colour)


if __name__ == "__main__":
    write_obj(os.path.join(HERE, "character.obj"))
    write_png(os.path.join(HERE, "character.png"), 64, 64, quarter_colour)
    write_cube(HERE)
