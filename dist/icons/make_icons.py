#!/usr/bin/env python3
"""Draws the game's icon, the table's lines on black, as io.github.pinclimb.Pinclimb.svg and io.github.pinclimb.Pinclimb_<size>.png.

Run it from this folder after changing a shape; the outputs are kept in the repository.
"""
import math
import struct
import zlib

GREEN = (150, 235, 150)
BLUE = (90, 90, 255)
MAGENTA = (230, 40, 230)
YELLOW = (210, 240, 110)
TEAL = (30, 150, 150)
RED = (235, 40, 40)
WHITE = (255, 255, 255)

# The rounded black square the table stands on (left, top, right, bottom, radius), in a 256 x 256 box.
BACKGROUND = (8, 8, 248, 248, 40)
# (kind, colour, stroke width, points or centre and radius)
SHAPES = [
    ("line", GREEN, 5, [(52, 178), (52, 62), (74, 40), (182, 40), (204, 62), (204, 178)]),
    ("line", GREEN, 5, [(52, 178), (104, 206)]),
    ("line", GREEN, 5, [(204, 178), (152, 206)]),
    ("line", GREEN, 4, [(96, 186), (74, 176), (74, 140)]),
    ("line", BLUE, 4, [(74, 140), (96, 186)]),
    ("line", GREEN, 4, [(160, 186), (182, 176), (182, 140)]),
    ("line", BLUE, 4, [(182, 140), (160, 186)]),
    ("line", RED, 9, [(106, 208), (121, 220)]),
    ("line", RED, 9, [(150, 208), (135, 220)]),
    ("ring", MAGENTA, 5, (128, 99, 18)),
    ("ring", YELLOW, 4, (97, 76, 12)),
    ("ring", YELLOW, 4, (159, 76, 12)),
    ("ring", YELLOW, 4, (97, 124, 13)),
    ("ring", YELLOW, 4, (159, 124, 13)),
    ("ring", TEAL, 3, (128, 63, 7)),
    ("ring", TEAL, 3, (128, 136, 7)),
    ("ring", WHITE, 4, (148, 168, 8)),
]
SIZES = [48, 64, 128, 256]


def svg():
    left, top, right, bottom, radius = BACKGROUND
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
           f'  <rect x="{left}" y="{top}" width="{right - left}" height="{bottom - top}" rx="{radius}" fill="#000"/>',
           '  <g fill="none" stroke-linecap="round" stroke-linejoin="round">']
    for kind, colour, width, geometry in SHAPES:
        stroke = "#%02x%02x%02x" % colour
        if kind == "line":
            points = " ".join(f"{x},{y}" for x, y in geometry)
            out.append(f'    <polyline points="{points}" stroke="{stroke}" stroke-width="{width}"/>')
        else:
            x, y, r = geometry
            out.append(f'    <circle cx="{x}" cy="{y}" r="{r}" stroke="{stroke}" stroke-width="{width}"/>')
    out += ['  </g>', '</svg>', '']
    return "\n".join(out)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def rounded_box_distance(px, py, left, top, right, bottom, radius):
    cx, cy = (left + right) / 2, (top + bottom) / 2
    qx = abs(px - cx) - ((right - left) / 2 - radius)
    qy = abs(py - cy) - ((bottom - top) / 2 - radius)
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius


def coverage(distance, half_width):
    return max(0.0, min(1.0, half_width + 0.5 - distance))


def png(size):
    scale = size / 256
    # Lines keep at least a pixel's width at the small sizes.
    shapes = []
    for kind, colour, width, geometry in SHAPES:
        half = max(width * scale, 1.3) / 2
        if kind == "line":
            points = [(x * scale, y * scale) for x, y in geometry]
            segments = list(zip(points, points[1:]))
            shapes.append((colour, half, lambda px, py, s=segments: min(
                segment_distance(px, py, a[0], a[1], b[0], b[1]) for a, b in s)))
        else:
            x, y, r = (v * scale for v in geometry)
            shapes.append((colour, half, lambda px, py, x=x, y=y, r=r: abs(math.hypot(px - x, py - y) - r)))
    left, top, right, bottom, radius = (v * scale for v in BACKGROUND)
    rows = []
    for j in range(size):
        row = bytearray([0])
        for i in range(size):
            px, py = i + 0.5, j + 0.5
            alpha = coverage(rounded_box_distance(px, py, left, top, right, bottom, radius), 0)
            r = g = b = 0.0
            for colour, half, distance in shapes:
                a = coverage(distance(px, py), half)
                if a > 0:
                    r, g, b = (c * a + v * (1 - a) for c, v in zip(colour, (r, g, b)))
            row += bytes((round(r), round(g), round(b), round(alpha * 255)))
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
            chunk(b"IEND", b""))


if __name__ == "__main__":
    with open("io.github.pinclimb.Pinclimb.svg", "w") as f:
        f.write(svg())
    for size in SIZES:
        with open(f"io.github.pinclimb.Pinclimb_{size}.png", "wb") as f:
            f.write(png(size))
