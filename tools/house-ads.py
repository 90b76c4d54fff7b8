#!/usr/bin/env python3
"""Draws the pictures of pelmora-server's house ads (tools/server/ads/*.png).

Everything is procedural, in the game's palette: gradients, snakes made of circles,
rows of numbered blocks with digits built from rectangles. The titles, bodies and
buttons are not drawn here; they live in inventory.json and the game draws them.
Standard library only. Run it after changing a picture and commit the PNGs:

    python3 tools/house-ads.py [OUTPUT_DIR]
"""
import math
import os
import struct
import sys
import zlib

# The game's palette (assets/scene.json).
NIGHT = (0x1A, 0x1F, 0x38)
INDIGO = (0x26, 0x2D, 0x52)
VIOLET = (0x3A, 0x24, 0x52)
SLATE = (0x3A, 0x44, 0x70)
TEAL = (0x1F, 0x42, 0x49)
FOREST = (0x21, 0x3F, 0x2E)
YELLOW = (0xFF, 0xD2, 0x3F)
AMBER = (0xFF, 0xB5, 0x47)
ORANGE = (0xFF, 0x8A, 0x3D)
PINK = (0xFF, 0x4D, 0x6D)
BLUE = (0x45, 0xA6, 0xFF)
GREEN = (0x3F, 0xD6, 0x9D)
WHITE = (0xFF, 0xFF, 0xFF)

# Seven-segment digits: segments a b c d e f g.
SEGMENTS = {
    "0": "abcdef", "1": "bc", "2": "abdeg", "3": "abcdg", "4": "bcfg",
    "5": "acdfg", "6": "acdefg", "7": "abc", "8": "abcdefg", "9": "abcdfg",
}


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


class Canvas:
    def __init__(self, width, height):
        self.w = width
        self.h = height
        self.rows = [bytearray(width * 3) for _ in range(height)]

    def span(self, y, x0, x1, colour):
        if y < 0 or y >= self.h:
            return
        x0 = max(0, int(x0))
        x1 = min(self.w, int(x1))
        if x1 <= x0:
            return
        self.rows[y][x0 * 3:x1 * 3] = bytes(colour) * (x1 - x0)

    def vertical_gradient(self, top, bottom):
        for y in range(self.h):
            self.span(y, 0, self.w, mix(top, bottom, y / max(1, self.h - 1)))

    def rect(self, x, y, w, h, colour):
        for yy in range(int(y), int(y + h)):
            self.span(yy, x, x + w, colour)

    def circle(self, cx, cy, r, colour):
        for yy in range(int(cy - r), int(cy + r) + 1):
            d = r * r - (yy + 0.5 - cy) ** 2
            if d >= 0:
                half = math.sqrt(d)
                self.span(yy, round(cx - half), round(cx + half), colour)

    def rounded(self, x, y, w, h, r, colour):
        self.rect(x + r, y, w - 2 * r, h, colour)
        self.rect(x, y + r, w, h - 2 * r, colour)
        for cx, cy in ((x + r, y + r), (x + w - r, y + r), (x + r, y + h - r), (x + w - r, y + h - r)):
            self.circle(cx, cy, r, colour)

    def digit(self, ch, x, y, size, colour):
        """A digit size wide and 2 * size tall, its top left at (x, y)."""
        t = max(2, size // 5)
        segs = SEGMENTS[ch]
        boxes = {
            "a": (x, y, size, t), "g": (x, y + size - t // 2, size, t), "d": (x, y + 2 * size - t, size, t),
            "f": (x, y, t, size), "b": (x + size - t, y, t, size),
            "e": (x, y + size, t, size), "c": (x + size - t, y + size, t, size),
        }
        for s in segs:
            self.rect(*boxes[s], colour)

    def number(self, text, cx, cy, size, colour):
        """Digits (and a leading plus) centred on (cx, cy)."""
        gap = size // 3
        width = len(text) * size + (len(text) - 1) * gap
        x = cx - width // 2
        for ch in text:
            if ch == "+":
                t = max(2, size // 5)
                self.rect(x, cy - t // 2, size, t, colour)
                self.rect(x + size // 2 - t // 2, cy - size // 2, t, size, colour)
            else:
                self.digit(ch, x, cy - size, size, colour)
            x += size + gap

    def snake(self, points, radius, body, head):
        """Circles along a polyline, tail first, growing slightly towards the head."""
        path = []
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            steps = max(1, int(math.hypot(x1 - x0, y1 - y0) / (radius * 1.1)))
            for i in range(steps):
                path.append((x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps))
        path.append(points[-1])
        for i, (x, y) in enumerate(path):
            t = i / max(1, len(path) - 1)
            self.circle(x, y, radius * (0.75 + 0.25 * t), mix(body, head, t * 0.5))
        hx, hy = path[-1]
        self.circle(hx, hy, radius * 1.15, head)
        eye = NIGHT if head == WHITE else WHITE
        self.circle(hx - radius * 0.4, hy - radius * 0.3, radius * 0.25, eye)
        self.circle(hx + radius * 0.4, hy - radius * 0.3, radius * 0.25, eye)

    def block(self, cx, cy, size, colour, label):
        self.rounded(cx - size // 2, cy - size // 2, size, size, size // 6, colour)
        if label:
            digit = size // (2 + len(label))
            self.number(label, cx, cy, digit, NIGHT)

    def png(self):
        raw = b"".join(b"\x00" + bytes(r) for r in self.rows)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def wave(x0, x1, y_bottom, y_top, turns, count=40):
    """A lane-switching path from bottom to top, as the snake swings across the track."""
    pts = []
    for i in range(count + 1):
        t = i / count
        pts.append((x0 + (x1 - x0) * (0.5 - 0.5 * math.cos(t * math.pi * turns)), y_bottom + (y_top - y_bottom) * t))
    return pts


def block_line(c, cx, y_bottom, y_top, size, labels, colours):
    step = (y_top - y_bottom) / max(1, len(labels) - 1)
    for i, label in enumerate(labels):
        c.block(cx, int(y_bottom + step * i), size, colours[i % len(colours)], label)


def new_skins(w=540, h=960):
    c = Canvas(w, h)
    c.vertical_gradient(VIOLET, NIGHT)
    skins = [(PINK, YELLOW), (BLUE, WHITE), (GREEN, YELLOW), (ORANGE, PINK)]
    for i, (body, head) in enumerate(skins):
        x = 90 + i * 120
        c.snake(wave(x - 30, x + 30, h - 120, 260 + (i % 2) * 60, 3), 22, body, head)
    c.rounded(70, 120, w - 140, 16, 8, AMBER)
    return c


def second_chance(w=540, h=960):
    c = Canvas(w, h)
    c.vertical_gradient(INDIGO, NIGHT)
    block_line(c, w // 2, h - 140, 420, 96, ["9", "", "7", ""], [ORANGE, AMBER])
    c.snake(wave(w // 2 - 170, w // 2 + 170, h - 60, 400, 2.5), 24, GREEN, YELLOW)
    c.number("+4", w // 2, 200, 60, YELLOW)
    return c


def perfect_passes(w=540, h=960):
    c = Canvas(w, h)
    c.vertical_gradient(TEAL, NIGHT)
    for i, y in enumerate(range(140, h - 60, 150)):
        c.block(w // 2, y, 110, [PINK, ORANGE, AMBER][i % 3], str(2 + (i * 3) % 8))
    # The snake slips through the gaps between the blocks.
    c.snake(wave(w // 2 - 180, w // 2 + 180, h - 40, 80, 5.5, 80), 20, BLUE, WHITE)
    for x, y in ((120, 190), (430, 350), (140, 520)):
        c.rect(x - 4, y - 30, 8, 60, YELLOW)
        c.rect(x - 30, y - 4, 60, 8, YELLOW)
    return c


def top_ten(w=480, h=720):
    c = Canvas(w, h)
    c.vertical_gradient(SLATE, NIGHT)
    podium = [(w // 2, 300, YELLOW, "1"), (w // 2 - 150, 380, WHITE, "2"), (w // 2 + 150, 430, AMBER, "3")]
    for x, top, colour, label in podium:
        c.rounded(x - 65, top, 130, h - 80 - top, 14, colour)
        c.number(label, x, top + 110, 44, NIGHT)
    c.snake(wave(w // 2 - 40, w // 2 + 40, 280, 90, 2), 18, GREEN, YELLOW)
    c.number("10", w // 2, h - 40, 18, WHITE)
    return c


def levels(w=480, h=720):
    c = Canvas(w, h)
    c.vertical_gradient(FOREST, NIGHT)
    colours = [GREEN, BLUE, AMBER, ORANGE, PINK]
    for row in range(5):
        y = h - 110 - row * 130
        for k in range(3):
            c.block(90 + k * 150, y, 104 - row * 6, colours[row], str(row + 1) if k == 1 else "")
    c.snake(wave(60, w - 60, h - 30, 60, 4.5, 60), 16, YELLOW, WHITE)
    return c


def banner(w=640, h=100):
    c = Canvas(w, h)
    c.vertical_gradient(INDIGO, NIGHT)
    for i, x in enumerate(range(300, w - 20, 80)):
        c.block(x, h // 2, 64, [ORANGE, AMBER, PINK][i % 3], str(3 + i))
    pts = [(20 + i * 6.5, h / 2 + 22 * math.sin(i / 6.0)) for i in range(40)]
    c.snake(pts, 11, GREEN, YELLOW)
    return c


PICTURES = {
    "new-skins.png": new_skins,
    "second-chance.png": second_chance,
    "perfect-passes.png": perfect_passes,
    "top-ten.png": top_ten,
    "levels.png": levels,
    "banner.png": banner,
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "server", "ads")
    os.makedirs(out, exist_ok=True)
    for name, draw in PICTURES.items():
        data = draw().png()
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
