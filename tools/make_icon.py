#!/usr/bin/env python3
"""Draws the application icon: a slice of ground under a blue sky, a tunnel with a lit rim, and the
player's red drill vehicle boring down towards a diamond. Writes packaging/icons/deepline-N.png for
each size (the desktop's hicolor theme picks one), using only the standard library. The small sizes
(SMALL and below) leave out the pebbles, the sparkle and the drill's grooves, which would only be
noise at a few pixels, and take more samples per pixel.

    tools/make_icon.py            # writes the icons
    tools/make_icon.py --check    # fails when the committed icons differ from what it would write
"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SMALL = 32
SUPERSAMPLE = 4  # samples per pixel side, for smooth edges
SUPERSAMPLE_SMALL = 8
OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging", "icons")

SKY_TOP, SKY_LOW = (0.47, 0.74, 0.98), (0.78, 0.92, 1.0)
CLOUD = (1.0, 1.0, 1.0)
GRASS, GRASS_DARK = (0.45, 0.78, 0.30), (0.33, 0.62, 0.22)
STRATA = [(0.86, 0.62, 0.36), (0.79, 0.54, 0.29), (0.64, 0.42, 0.23), (0.47, 0.30, 0.18)]
TUNNEL, RIM = (0.23, 0.14, 0.09), (0.96, 0.80, 0.58)
BODY, BODY_LIGHT, BODY_DARK = (0.95, 0.35, 0.30), (1.0, 0.58, 0.48), (0.72, 0.22, 0.20)
WINDOW, WINDOW_SHINE = (0.62, 0.90, 1.0), (0.92, 0.98, 1.0)
DRILL, DRILL_DARK = (0.92, 0.92, 0.96), (0.62, 0.64, 0.72)
DIAMOND, DIAMOND_LIGHT, DIAMOND_DARK = (0.35, 0.90, 0.95), (0.80, 1.0, 1.0), (0.18, 0.62, 0.78)
OUTLINE = (0.20, 0.12, 0.10)

PEBBLES = [(0.16, 0.50, 0.025), (0.27, 0.64, 0.018), (0.80, 0.46, 0.022), (0.88, 0.60, 0.016),
           (0.14, 0.80, 0.024), (0.30, 0.90, 0.017), (0.66, 0.93, 0.020), (0.90, 0.88, 0.015)]


def rounded_box(x, y, cx, cy, hw, hh, r):
    """Signed distance to a rounded rectangle centred at (cx, cy)."""
    qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def ground_line(x, base, amp, phase):
    return base + amp * math.sin(x * 9.0 + phase) + amp * 0.5 * math.sin(x * 23.0 + phase * 2.0)


def drill_distance(x, y):
    """The drill: a downward cone under the vehicle, from y 0.64 to its tip at y 0.86."""
    top, tip, half = 0.635, 0.86, 0.10
    if y < top or y > tip:
        return 1.0
    w = half * (tip - y) / (tip - top)
    return abs(x - 0.5) - w


def sample(x, y, detail=True):
    """Colour and coverage (0 or 1) of one sample; y grows downwards, both in [0, 1]."""
    if rounded_box(x, y, 0.5, 0.5, 0.5, 0.5, 0.19) > 0.0:
        return None
    grass_top = ground_line(x, 0.33, 0.008, 0.5)
    # Sky with a soft gradient and a cloud.
    if y < grass_top:
        c = mix(SKY_TOP, SKY_LOW, y / 0.33)
        cloud = min(circle(x, y, 0.22, 0.17, 0.065), circle(x, y, 0.31, 0.15, 0.08),
                    circle(x, y, 0.39, 0.18, 0.055), rounded_box(x, y, 0.305, 0.195, 0.13, 0.035, 0.035))
        if cloud < 0.0:
            c = CLOUD
    else:
        # Strata below a grassy edge, pebbles scattered in them.
        if y < grass_top + 0.045:
            c = GRASS if y < grass_top + 0.03 else GRASS_DARK
        else:
            band = 0
            for i, base in enumerate((0.48, 0.63, 0.80)):
                if y > ground_line(x, base, 0.012, 1.7 * i + 0.3):
                    band = i + 1
            c = STRATA[band]
            for px, py, r in PEBBLES if detail else ():
                d = circle(x, y, px, py, r)
                if d < 0.0:
                    c = mix(STRATA[min(band + 1, 3)], (1.0, 0.95, 0.85), 0.25 if d < -r * 0.45 else 0.0)
        # The tunnel the vehicle dug, dark with a lit rim.
        tunnel = rounded_box(x, y, 0.5, 0.44, 0.135, 0.26, 0.135)
        if y > grass_top - 0.02 and tunnel < 0.0:
            c = RIM if tunnel > -0.022 else TUNNEL
    # The diamond ahead of the drill: a faceted rhombus with a sparkle.
    dx, dy = x - 0.76, y - 0.80
    if abs(dx) / 0.085 + abs(dy) / 0.11 < 1.0:
        if dy < -0.03:
            c = DIAMOND_LIGHT if dx < 0 else DIAMOND
        else:
            c = DIAMOND if dx < 0 else DIAMOND_DARK
    spark = abs(x - 0.815) * abs(y - 0.735)
    if detail and spark < 0.00012 and abs(x - 0.815) < 0.04 and abs(y - 0.735) < 0.04:
        c = (1.0, 1.0, 1.0)
    # The drill, with dark spiral grooves.
    d = drill_distance(x, y)
    if d < 0.0:
        groove = math.sin((y * 58.0) + (x - 0.5) * 30.0)
        c = DRILL_DARK if d > -0.012 or (detail and groove > 0.55) else DRILL
    # The vehicle: a rounded red body with a cockpit window.
    body = rounded_box(x, y, 0.5, 0.55, 0.155, 0.095, 0.06)
    if body < 0.0:
        if body > -0.014:
            c = BODY_DARK
        else:
            c = BODY_LIGHT if y < 0.505 else BODY
        win = rounded_box(x, y, 0.5, 0.535, 0.075, 0.04, 0.03)
        if win < 0.0:
            c = OUTLINE if win > -0.01 else (WINDOW_SHINE if x - 0.5 < (y - 0.535) * -1.2 - 0.02 else WINDOW)
    # Small wheels on the hub's sides.
    for wx in (0.375, 0.625):
        w = circle(x, y, wx, 0.645, 0.032)
        if w < 0.0:
            c = OUTLINE if w > -0.012 else DRILL_DARK
    return c


def render(size, n=None, colour=None):
    """The icon of SIZE x SIZE pixels as PNG bytes, each pixel the mean of N x N samples (by
    default more for the small sizes). colour(x, y) gives the colour at (x, y) of the unit
    square, None where the icon is clear; by default the artwork, without its fine detail at
    the small sizes."""
    detail = size > SMALL
    if n is None:
        n = SUPERSAMPLE if detail else SUPERSAMPLE_SMALL
    if colour is None:
        def colour(x, y):
            return sample(x, y, detail)
    pixels = bytearray()
    for py in range(size):
        pixels.append(0)  # PNG filter type of the row: none
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(n):
                for sx in range(n):
                    c = colour((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1.0
            if a > 0.0:
                pixels += bytes((round(255 * r / a), round(255 * g / a), round(255 * b / a),
                                 round(255 * a / (n * n))))
            else:
                pixels += bytes(4)
    return png(size, size, bytes(pixels))


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def write_icons(icons, check, tool):
    """Writes each (path, bytes) of ICONS, or with CHECK only reports (and fails on) the ones
    whose file differs; TOOL names the script to run in that message."""
    stale = []
    for path, data in icons:
        path = os.path.normpath(path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if check:
            if not os.path.exists(path) or open(path, "rb").read() != data:
                stale.append(path)
        else:
            with open(path, "wb") as f:
                f.write(data)
            print(f"wrote {path}")
    if stale:
        print(f"stale icons (run {tool}): " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


def main():
    icons = ((os.path.join(OUT_DIR, f"deepline-{size}.png"), render(size)) for size in SIZES)
    return write_icons(icons, "--check" in sys.argv[1:], "tools/make_icon.py")


if __name__ == "__main__":
    sys.exit(main())
