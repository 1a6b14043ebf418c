#!/usr/bin/env python3
"""Draws the QuarnelAdjuster icon -- a thermometer standing over a log sheet --
and writes resources/quarnelAdjuster_Icon.ico.

The ICO holds ten images in this order: 256 px as PNG (declared 8 bits),
48/32/24/16 px as 8-bit palette bitmaps, 256 px as PNG (declared 32 bits),
48/32/24/16 px as 32-bit bitmaps with alpha. Only the Python standard
library is used, so the file can be regenerated on any machine:

    python3 tools/make_icon.py [output.ico]
"""
import math
import struct
import sys
import zlib
from pathlib import Path

# Colours (r, g, b) of the artwork.
PAPER = (250, 249, 243)
PAPER_EDGE = (72, 84, 98)
RULE = (120, 146, 182)
GLASS = (236, 242, 248)
GLASS_EDGE = (38, 43, 52)
MERCURY = (222, 45, 38)


def segment_distance(px, py, ax, ay, bx, by):
    """Distance from p to the segment a-b."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def rounded_box(px, py, x0, y0, x1, y1, r):
    """Signed distance to a rounded rectangle (negative inside)."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def thermometer_outer(px, py):
    tube = segment_distance(px, py, 0.725, 0.17, 0.725, 0.70) - 0.095
    bulb = math.hypot(px - 0.725, py - 0.79) - 0.155
    return min(tube, bulb)


def thermometer_mercury(px, py):
    column = segment_distance(px, py, 0.725, 0.40, 0.725, 0.79) - 0.042
    bulb = math.hypot(px - 0.725, py - 0.79) - 0.095
    return min(column, bulb)


def sample(px, py):
    """Colour and alpha of the artwork at a point of the unit square."""
    colour, alpha = (0, 0, 0), 0.0
    sheet = rounded_box(px, py, 0.10, 0.06, 0.70, 0.94, 0.06)
    if sheet <= 0:
        colour, alpha = (PAPER_EDGE if sheet > -0.045 else PAPER), 1.0
        if sheet <= -0.045:
            for y in (0.27, 0.41, 0.55, 0.69, 0.83):
                if abs(py - y) <= 0.035 and 0.20 <= px <= 0.52:
                    colour = RULE
    outer = thermometer_outer(px, py)
    if outer <= 0:
        colour, alpha = (GLASS_EDGE if outer > -0.05 else GLASS), 1.0
        if thermometer_mercury(px, py) <= 0:
            colour = MERCURY
    return colour, alpha


def render(size):
    """RGBA rows (top first) of the artwork at size x size pixels."""
    n = 8 if size <= 48 else 3
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = a = 0.0
            for sy in range(n):
                for sx in range(n):
                    (cr, cg, cb), ca = sample((x + (sx + 0.5) / n) / size,
                                              (y + (sy + 0.5) / n) / size)
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / (n * n))))
        rows.append(row)
    return rows


def png(rows):
    size = len(rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def and_mask(rows):
    """1 bit a pixel, rows bottom first, each padded to four bytes: set = transparent."""
    size = len(rows)
    stride = ((size + 31) // 32) * 4
    out = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, px in enumerate(row):
            if px[3] < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += bits
    return bytes(out)


def bitmap_header(size, bits, image_bytes, colours):
    return struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bits, 0, image_bytes, 0, 0,
                       colours, 0)


def palette():
    levels = (0, 51, 102, 153, 204, 255)
    cube = [(r, g, b) for r in levels for g in levels for b in levels]
    greys = [(v, v, v) for v in (round(i * 255 / 41) for i in range(1, 41))]
    return cube + greys


def bitmap8(rows):
    size = len(rows)
    colours = palette()
    cache = {}

    def nearest(px):
        key = px[:3]
        if key not in cache:
            cache[key] = min(range(len(colours)),
                             key=lambda i: sum((a - b) ** 2 for a, b in zip(colours[i], key)))
        return cache[key]

    stride = (size + 3) // 4 * 4
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray(nearest(px) if px[3] >= 128 else 0 for px in row)
        pixels += line + bytes(stride - size)
    mask = and_mask(rows)
    table = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in colours)
    return bitmap_header(size, 8, len(pixels) + len(mask), 256) + table + bytes(pixels) + mask


def bitmap32(rows):
    size = len(rows)
    pixels = b"".join(struct.pack("BBBB", b, g, r, a) for row in reversed(rows) for r, g, b, a in row)
    mask = and_mask(rows)
    return bitmap_header(size, 32, len(pixels) + len(mask), 0) + pixels + mask


def ico(images):
    """images: (size, declared bits, encoded bytes) in directory order."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    directory, data = b"", b""
    for size, bits, blob in images:
        side = 0 if size == 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, bits, len(blob), offset)
        offset += len(blob)
        data += blob
    return header + directory + data


def main():
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else \
        Path(__file__).resolve().parent.parent / "resources" / "quarnelAdjuster_Icon.ico"
    art = {size: render(size) for size in (256, 48, 32, 24, 16)}
    big = png(art[256])
    images = [(256, 8, big)]
    images += [(s, 8, bitmap8(art[s])) for s in (48, 32, 24, 16)]
    images += [(256, 32, big)]
    images += [(s, 32, bitmap32(art[s])) for s in (48, 32, 24, 16)]
    target.write_bytes(ico(images))
    print(f"wrote {target} ({target.stat().st_size} bytes)")


if __name__ == "__main__":
    main()
