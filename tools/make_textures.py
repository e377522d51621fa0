#!/usr/bin/env python3
"""Draws the game's shared textures into assets/Textures (PNG + a JSON texture asset each).

Everything is drawn here from shapes and noise: vehicle parts (a body that the palette
tints, a cockpit, tracks, the drill mount, the drills' skin), crates and their cracks, the spinner's blade,
the diamond's sparkle, clouds and the finish line. Level artwork (sky, ground strata,
tunnel) is drawn per level by tools/level_art.py when tools/make_levels.py runs.
Run: python3 tools/make_textures.py
"""
import math
import os
import random

from pngwrite import Canvas, hex_color, mix, shade, texture_asset, value_noise

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


def save(canvas, name):
    png = f"Textures/{name}.png"
    canvas.write(os.path.join(ASSETS, png))
    texture_asset(os.path.join(ASSETS, "Textures", f"{name}.json"), png)


def vehicle_body():
    """A chunky rounded body in light greys: the material's colour tints it. Rim light on top,
    soft shade below, a darker belt line, rivets."""
    w, h = 160, 96
    c = Canvas(w, h)
    top, bottom = 8, 88

    def body(x, y, d):
        t = (y - top) / (bottom - top)
        k = 1.08 - 0.42 * t
        if d > -4:  # outline band
            k *= 0.72
        elif y < top + 9:  # rim highlight
            k = 1.25
        return shade((1, 1, 1, 1), min(k, 1.0)) if k <= 1 else shade((0.96, 0.96, 0.96, 1), k)

    c.round_rect(6, top, w - 6, bottom, 34, body)
    c.round_rect(16, 58, w - 16, 64, 3, (0.62, 0.62, 0.62, 1))  # belt line
    for x in (28, 52, w - 52, w - 28):
        c.circle(x, 74, 3.2, (0.7, 0.7, 0.7, 1))
        c.circle(x - 0.8, 73.2, 1.4, (1, 1, 1, 1))
    save(c, "VehicleBody")


def cockpit():
    """A glass dome with a frame and a bright reflection."""
    w, h = 96, 64
    c = Canvas(w, h)
    frame = hex_color("#2b3440")
    c.round_rect(4, 6, w - 4, h - 2, 28, frame)

    def glass(x, y, d):
        t = y / h
        return mix(hex_color("#bfe9ff"), hex_color("#3b8fd0"), t)

    c.round_rect(10, 12, w - 10, h - 8, 22, glass)
    c.line(26, 22, 40, 18, 5, (1, 1, 1, 0.85))
    c.line(24, 30, 28, 27, 4, (1, 1, 1, 0.6))
    save(c, "Cockpit")


def tracks():
    """Caterpillar tracks: a dark rounded belt with treads and three wheels."""
    w, h = 176, 56
    c = Canvas(w, h)
    belt = hex_color("#2e2a2a")
    c.round_rect(4, 4, w - 4, h - 4, 24, belt)
    for i in range(16):
        x = 12 + i * 10
        c.round_rect(x, 4, x + 5, 9, 1.5, hex_color("#4a4444"))
        c.round_rect(x, h - 9, x + 5, h - 4, 1.5, hex_color("#4a4444"))
    for x in (30, w / 2, w - 30):
        c.circle(x, h / 2, 16, hex_color("#6b6f78"))
        c.circle(x, h / 2, 11, hex_color("#a9aeb8"))
        c.circle(x, h / 2, 4.5, hex_color("#4a4e56"))
        c.circle(x - 4, h / 2 - 5, 3, (1, 1, 1, 0.5))
    save(c, "Tracks")


def mount():
    """The hub the drills turn on: a steel disc with a bolt ring."""
    s = 64
    c = Canvas(s, s)
    c.circle(32, 32, 30, hex_color("#3a3f48"))
    c.circle(32, 32, 25, lambda x, y, d: mix(hex_color("#e6e9ef"), hex_color("#8a909c"), y / s))
    for i in range(6):
        a = i * math.pi / 3
        c.circle(32 + 16 * math.cos(a), 32 + 16 * math.sin(a), 3, hex_color("#5a606b"))
    c.circle(32, 32, 7, hex_color("#5a606b"))
    save(c, "Mount")


def drill():
    """The drawn drills' skin, wrapped round the swept section (u, the outline) and repeated along
    the stroke (v): light steel with two helical flutes, each a dark groove with a bright land
    beside it, so a drill of any shape reads as a bit that turns. Near white: the palette's drill
    colour tints it. It tiles both ways."""
    s = 64
    c = Canvas(s, s)
    for y in range(s):
        for x in range(s):
            u, v = (x + 0.5) / s, (y + 0.5) / s
            phase = (2 * (u + v)) % 1.0
            # A faint brushed grain, periodic so that the tiles meet without a seam.
            k = 0.94 + 0.02 * math.sin(2 * math.pi * (3 * u + 7 * v)) * math.cos(2 * math.pi * 5 * v)
            if phase < 0.16:  # the groove, darkest in its middle
                k *= 0.62 + 0.2 * abs(phase - 0.08) / 0.08
            elif phase < 0.24:  # the land's bright edge
                k = 1.12
            c.set(x, y, shade((1, 1, 1, 1), k))
    png = "Textures/Drill.png"
    c.write(os.path.join(ASSETS, png))
    texture_asset(os.path.join(ASSETS, "Textures", "Drill.json"), png, wrap=1)


def crate():
    """Wooden planks in a frame with metal corners (drawn on the crate's front face)."""
    s = 128
    c = Canvas(s, s, hex_color("#8a5a2b"))
    rnd = random.Random(7)
    grain = value_noise(11, 6)
    wood = hex_color("#c98d4a")
    for i in range(4):  # four horizontal planks inside the frame
        y0 = 16 + i * 24
        tone = 0.92 + 0.1 * rnd.random()
        for y in range(y0 + 1, y0 + 23):
            for x in range(16, s - 16):
                g = grain(x * 0.25, y * 2.0)
                c.set(x, y, shade(wood, tone * (0.86 + 0.22 * g)))
        for x in range(16, s - 16):  # gaps between planks
            c.set(x, y0, shade(wood, 0.5))
            c.set(x, y0 + 23, shade(wood, 0.62))
    frame = hex_color("#a8703a")
    for (x0, y0, x1, y1) in ((0, 0, s, 16), (0, s - 16, s, s), (0, 0, 16, s), (s - 16, 0, s, s)):
        for y in range(y0, y1):
            for x in range(x0, x1):
                g = grain(x * 1.5, y * 0.4)
                c.set(x, y, shade(frame, 0.82 + 0.25 * g))
    c.line(18, 18, s - 18, s - 18, 12, shade(frame, 0.95))  # the diagonal brace
    c.line(18, 18, s - 18, s - 18, 2, shade(frame, 0.6))
    steel = hex_color("#b7bcc6")
    for (x, y) in ((0, 0), (s - 24, 0), (0, s - 24), (s - 24, s - 24)):
        c.round_rect(x + 1, y + 1, x + 23, y + 23, 5, lambda px, py, d: shade(steel, 0.7 if d > -2 else 1.0))
        c.circle(x + 12, y + 12, 3.2, hex_color("#6d727c"))
    for y in range(s):  # dark edge so neighbouring crates read apart
        for x in (0, s - 1):
            c.set(x, y, hex_color("#4a2e16"))
    for x in range(s):
        for y in (0, s - 1):
            c.set(x, y, hex_color("#4a2e16"))
    save(c, "Crate")


def cracks():
    """Three stages of cracks, each one adding to the last; transparent elsewhere."""
    s = 128
    rnd = random.Random(3)
    lines = []
    for stage in range(3):
        for _ in range(2 + stage * 2):
            x, y = rnd.uniform(30, 98), rnd.uniform(30, 98)
            a = rnd.uniform(0, 2 * math.pi)
            pts = [(x, y)]
            for _ in range(4 + stage):
                a += rnd.uniform(-0.8, 0.8)
                step = rnd.uniform(8, 16)
                x, y = x + math.cos(a) * step, y + math.sin(a) * step
                pts.append((x, y))
            lines.append(pts)
        c = Canvas(s, s)
        for pts in lines:
            for (ax, ay), (bx, by) in zip(pts, pts[1:]):
                c.line(ax, ay, bx, by, 4.5, (0.18, 0.1, 0.05, 0.95))
                c.line(ax + 1.2, ay + 1.2, bx + 1.2, by + 1.2, 1.5, (1, 0.85, 0.6, 0.5))
        save(c, f"Cracks{stage + 1}")


def blade():
    """The spinner's blade: steel with hazard stripes and a bolt in the middle (7:1)."""
    w, h = 224, 32
    c = Canvas(w, h)
    steel = hex_color("#c9ced8")
    c.round_rect(1, 1, w - 1, h - 1, 12, lambda x, y, d: shade(steel, 0.55 if d > -2.5 else 1.05 - 0.35 * y / h))
    for i in range(-2, 16):
        x = i * 16
        c.polygon([(x, 5), (x + 8, 5), (x + 8 + 20, h - 5), (x + 20, h - 5)],
                  lambda px, py, d: (0.98, 0.78, 0.1, 1) if 18 < px < w - 18 and abs(px - w / 2) > 20 else (0, 0, 0, 0))
    c.circle(w / 2, h / 2, 13, hex_color("#3a3f48"))
    c.circle(w / 2, h / 2, 9, hex_color("#e6e9ef"))
    c.circle(w / 2, h / 2, 3.5, hex_color("#3a3f48"))
    save(c, "Blade")


def sparkle():
    """A four-pointed star with a soft glow, white (tinted where used)."""
    s = 64
    c = Canvas(s, s)
    c.circle(32, 32, 14, (1, 1, 1, 0.25))
    c.polygon([(32, 2), (36, 28), (62, 32), (36, 36), (32, 62), (28, 36), (2, 32), (28, 28)], (1, 1, 1, 1))
    c.circle(32, 32, 5, (1, 1, 1, 1))
    save(c, "Sparkle")


def cloud():
    w, h = 192, 96
    c = Canvas(w, h)
    for (x, y, r) in ((52, 60, 30), (92, 46, 38), (138, 58, 30), (72, 70, 24), (118, 70, 24)):
        c.circle(x, y, r, (1, 1, 1, 1))
    for y in range(h):  # a soft shade under the cloud
        for x in range(w):
            p = c.get(x, y)
            if p[3] > 0 and y > 62:
                c.set(x, y, shade(p, 1 - 0.12 * (y - 62) / 34))
    save(c, "Cloud")


def finish():
    """A chequered finish band, two rows of squares."""
    w, h = 344, 16
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            on = ((x // 8) + (y // 8)) % 2 == 0
            c.set(x, y, (1, 1, 1, 1) if on else hex_color("#263040"))
    save(c, "Finish")


def banner():
    """A ribbon banner (white; the scene tints it) for the win screen."""
    w, h = 256, 72
    c = Canvas(w, h)
    c.polygon([(0, 18), (40, 18), (40, 66), (0, 66), (14, 42)], (0.75, 0.75, 0.75, 1))
    c.polygon([(w, 18), (w - 40, 18), (w - 40, 66), (w, 66), (w - 14, 42)], (0.75, 0.75, 0.75, 1))
    c.round_rect(24, 4, w - 24, 58, 8, lambda x, y, d: shade((1, 1, 1, 1), 0.8 if d > -3 else 1.0 - 0.15 * y / h))
    save(c, "Banner")


def _arc(cx, cy, rx, ry, a0, a1, n=14):
    """Points along an ellipse from angle a0 to a1 (degrees, 0 to the right, 90 down)."""
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


# The digits as strokes in a box 1 wide and 1 tall (y down), rounded like the game's lettering.
DIGIT_STROKES = {
    0: [_arc(0.5, 0.5, 0.45, 0.5, 0, 360, 28)],
    1: [[(0.2, 0.22), (0.55, 0.0), (0.55, 1.0)], [(0.2, 1.0), (0.9, 1.0)]],
    2: [_arc(0.5, 0.3, 0.42, 0.3, 190, 360) + _arc(0.5, 0.3, 0.42, 0.3, 0, 40, 4) + [(0.05, 1.0), (0.97, 1.0)]],
    3: [_arc(0.48, 0.26, 0.4, 0.26, 200, 450), _arc(0.48, 0.74, 0.45, 0.26, 270, 520)],
    4: [[(0.72, 1.0), (0.72, 0.0), (0.02, 0.7), (1.0, 0.7)]],
    5: [[(0.92, 0.0), (0.15, 0.0), (0.1, 0.45)] + _arc(0.5, 0.66, 0.43, 0.34, 225, 495)],
    6: [_arc(0.52, 0.69, 0.43, 0.31, 0, 360, 24), [(0.09, 0.66), (0.2, 0.3), (0.45, 0.06), (0.75, 0.0)]],
    7: [[(0.02, 0.0), (0.98, 0.0), (0.38, 1.0)]],
    8: [_arc(0.5, 0.25, 0.36, 0.25, 0, 360, 22), _arc(0.5, 0.73, 0.44, 0.27, 0, 360, 24)],
    9: [_arc(0.48, 0.31, 0.43, 0.31, 0, 360, 24), [(0.91, 0.34), (0.8, 0.7), (0.55, 0.94), (0.25, 1.0)]],
}


def digits():
    """A strip of ten badges, 0 to 9, for the hits a crate still takes: a dark disc with a light
    ring and a bold light digit. A sprite shows one of them (a tenth of the strip)."""
    cell = 64
    c = Canvas(cell * 10, cell)
    ring, disc, ink = hex_color("#f5e6c8"), hex_color("#2b2230"), hex_color("#fff4dc")
    for d in range(10):
        cx, cy = d * cell + cell / 2, cell / 2
        c.circle(cx, cy, 29, ring)
        c.circle(cx, cy, 25.5, lambda x, y, dist: shade(disc, 1.25 - 0.4 * (y / cell)))
        bw, bh = 20, 30
        for stroke in DIGIT_STROKES[d]:
            pts = [(cx - bw / 2 + px * bw, cy - bh / 2 + py * bh) for px, py in stroke]
            for (ax, ay), (bx, by) in zip(pts, pts[1:]):
                c.line(ax, ay, bx, by, 6.5, ink)
    save(c, "Digits")


def water():
    # A pocket of ground water: a rounded pool of blue with soft ripples; the vehicles drain
    # it where they pass (its mask is erased by SpriteCleaner).
    w, h = 128, 36  # 25.6 pixels a unit on the 5 x 1.4 pocket of Prefabs/Terrain/WaterPocket
    c = Canvas(w, h)
    noise = value_noise(29, 9)
    deep, light = hex_color("#2f6fa8"), hex_color("#6fb4e0")
    c.round_rect(1, 1, w - 1, h - 1, 12, lambda x, y, d: mix(deep, light, 0.25 + 0.6 * noise(x, y)))
    save(c, "Water")


def main():
    for make in (vehicle_body, cockpit, tracks, mount, drill, crate, cracks, blade, sparkle, cloud, finish, banner,
                 digits, water):
        make()


if __name__ == "__main__":
    main()
