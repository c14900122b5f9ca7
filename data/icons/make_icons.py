#!/usr/bin/env python3
"""Draws the program's icon for the desktop's icon theme: korvix.svg and korvix_<size>.png for
the hicolor sizes from 16 to 256, all from the one drawing below; at 48 x 48 the theme gets
data/program_icon.png, the program's own, which shows the same. Run it again after a change to the drawing; its files are kept in
the sources, so the build needs no drawing tool.

The drawing, in units of a 48 x 48 square: the instrument's frame, its screen in the screen's
colours (background, grid, the centre lines) and one period of a sine in A1's colour.

    make_icons.py FOLDER
"""
import math
import os
import struct
import sys
import zlib

SIZES = [16, 22, 24, 32, 64, 128, 256]  # and 48: program_icon.png itself
FRAME = (3, 5, 45, 43, 3, (0x30, 0x34, 0x3A))  # left, top, right, bottom, corner radius, colour
SCREEN = (6, 8, 42, 40, (0x00, 0x00, 0x2D))
GRID = (0x00, 0x00, 0x80)
CENTRE = (0x00, 0x80, 0xC0)
TRACE = (0x00, 0xFF, 0x00)
GRID_X = [15, 33]
GRID_Y = [16, 32]
CENTRE_X, CENTRE_Y = 24, 24
TRACE_AMPLITUDE, TRACE_WIDTH, LINE_WIDTH = 10, 2, 1


def trace_y(x):
    left, _, right, _, _ = SCREEN
    return CENTRE_Y - TRACE_AMPLITUDE * math.sin(2 * math.pi * (x - left) / (right - left))


def trace_slope(x):
    left, _, right, _, _ = SCREEN
    k = 2 * math.pi / (right - left)
    return -TRACE_AMPLITUDE * k * math.cos(k * (x - left))


def colour_at(x, y):
    """The colour at a point of the drawing, None outside it."""
    left, top, right, bottom, radius, frame = FRAME
    if not (left <= x < right and top <= y < bottom):
        return None
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    if (x - cx) ** 2 + (y - cy) ** 2 > radius ** 2:
        return None
    s_left, s_top, s_right, s_bottom, screen = SCREEN
    if not (s_left <= x < s_right and s_top <= y < s_bottom):
        return frame
    # The trace's distance, to first order: the height above the curve over the slope's length.
    if abs(y - trace_y(x)) / math.hypot(1, trace_slope(x)) < TRACE_WIDTH / 2:
        return TRACE
    if abs(x - CENTRE_X) < LINE_WIDTH / 2 or abs(y - CENTRE_Y) < LINE_WIDTH / 2:
        return CENTRE
    if any(abs(x - g) < LINE_WIDTH / 2 for g in GRID_X) or any(abs(y - g) < LINE_WIDTH / 2 for g in GRID_Y):
        return GRID
    return screen


def render(size, samples=4):
    """RGBA rows of the drawing at size x size pixels, each pixel the mean of samples^2 points."""
    scale = 48 / size
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) * scale, (py + (sy + 0.5) / samples) * scale)
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = samples * samples
            row += bytes((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg():
    hexa = "#%02x%02x%02x".__mod__
    left, top, right, bottom, radius, frame = FRAME
    s_left, s_top, s_right, s_bottom, screen = SCREEN
    lines = [f'<line x1="{x}" y1="{s_top}" x2="{x}" y2="{s_bottom}" stroke="{hexa(GRID)}"/>' for x in GRID_X]
    lines += [f'<line x1="{s_left}" y1="{y}" x2="{s_right}" y2="{y}" stroke="{hexa(GRID)}"/>' for y in GRID_Y]
    lines += [f'<line x1="{CENTRE_X}" y1="{s_top}" x2="{CENTRE_X}" y2="{s_bottom}" stroke="{hexa(CENTRE)}"/>',
              f'<line x1="{s_left}" y1="{CENTRE_Y}" x2="{s_right}" y2="{CENTRE_Y}" stroke="{hexa(CENTRE)}"/>']
    points = " ".join(f"{s_left + i * (s_right - s_left) / 96:.2f},{trace_y(s_left + i * (s_right - s_left) / 96):.2f}"
                      for i in range(97))
    return "\n".join([
        '<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">',
        f'<rect x="{left}" y="{top}" width="{right - left}" height="{bottom - top}" rx="{radius}" fill="{hexa(frame)}"/>',
        f'<rect x="{s_left}" y="{s_top}" width="{s_right - s_left}" height="{s_bottom - s_top}" fill="{hexa(screen)}"/>',
        f'<g stroke-width="{LINE_WIDTH}">', *lines, '</g>',
        f'<polyline points="{points}" fill="none" stroke="{hexa(TRACE)}" stroke-width="{TRACE_WIDTH}"/>',
        '</svg>', ''])


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "korvix.svg"), "w", encoding="utf-8") as f:
        f.write(svg())
    for size in SIZES:
        with open(os.path.join(folder, f"korvix_{size}.png"), "wb") as f:
            f.write(png(size, render(size)))


if __name__ == "__main__":
    main()
