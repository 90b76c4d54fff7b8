#!/usr/bin/env python3
"""Draws the web page's app icons (web/icons/icon-192.png, icon-512.png) in the game's
look: the dark track, a green number block and the golden snake swinging past it.
Standard library only; shapes are signed distance fields, so edges are antialiased."""
import math
import os
import struct
import sys
import zlib

NAVY = (0x1d, 0x24, 0x40)
TRACK = (0x2b, 0x35, 0x58)
LINE = (0x37, 0x43, 0x6c)
GREEN = (0x3d, 0xd5, 0x98)
GREEN_TOP = (0x6f, 0xe6, 0xb5)
GOLD = (0xd9, 0xa8, 0x2e)
GOLD_DARK = (0xa8, 0x7c, 0x1c)
SHINE = (0xf6, 0xdf, 0x8c)
INK = (0x1d, 0x24, 0x40)


def rounded_box(px, py, cx, cy, hw, hh, r):
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def mix(under, over, a):
    return tuple(u + (o - u) * a for u, o in zip(under, over))


def cover(d, px_size):
    # Distance in unit space to pixel coverage: a one-pixel ramp across the edge.
    return min(1.0, max(0.0, 0.5 - d / px_size))


def draw(size):
    s = 1.0 / size
    # Snake: tail at the lower right swinging up to the head on the left lane.
    body = [(0.64, 0.81, 0.08), (0.61, 0.72, 0.085), (0.55, 0.64, 0.09), (0.46, 0.58, 0.105)]
    rows = []
    for j in range(size):
        y = (j + 0.5) * s
        row = bytearray()
        for i in range(size):
            x = (i + 0.5) * s
            c = NAVY
            c = mix(c, TRACK, cover(abs(x - 0.5) - 0.17, s))
            c = mix(c, LINE, cover(abs(x - 0.5) - 0.012, s))
            # The number block, with a lighter top face for depth.
            c = mix(c, GREEN, cover(rounded_box(x, y, 0.5, 0.33, 0.15, 0.15, 0.035), s))
            c = mix(c, GREEN_TOP, cover(max(rounded_box(x, y, 0.5, 0.33, 0.15, 0.15, 0.035), y - 0.215), s))
            # A "1" on the block: a bar with a small flag.
            c = mix(c, INK, cover(rounded_box(x, y, 0.505, 0.345, 0.022, 0.085, 0.01), s))
            c = mix(c, INK, cover(rounded_box(x, y, 0.48, 0.275, 0.035, 0.018, 0.01), s))
            for (cx, cy, r) in body:
                d = circle(x, y, cx, cy, r)
                c = mix(c, GOLD_DARK, cover(d, s))
                c = mix(c, GOLD, cover(circle(x, y, cx - r * 0.12, cy - r * 0.12, r * 0.82), s))
            hx, hy, hr = body[-1]
            c = mix(c, SHINE, cover(circle(x, y, hx - hr * 0.38, hy - hr * 0.38, hr * 0.22), s))
            row += bytes(int(round(v)) for v in c)
        rows.append(bytes(row))
    return rows


def write_png(path, size, rows):
    raw = b''.join(b'\x00' + r for r in rows)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'web', 'icons')
    os.makedirs(out, exist_ok=True)
    for size in (192, 512):
        path = os.path.join(out, 'icon-%d.png' % size)
        write_png(path, size, draw(size))
        print(path)


if __name__ == '__main__':
    main()
