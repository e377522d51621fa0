#!/usr/bin/env python3
"""Draws the web app's icons from the application icon's artwork (tools/make_icon.py):
web/icons/icon-192.png and icon-512.png (the rounded icon on a clear background) and
maskable-512.png (full bleed: the artwork shrunk into the 80 % safe circle on the ground's
brown, so a launcher may cut any shape out of it). Standard library only.

    tools/make_web_icons.py            # writes the icons
    tools/make_web_icons.py --check    # fails when the committed icons differ from what it would write
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_icon  # noqa: E402

OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web", "icons")
SUPERSAMPLE = 2           # the icons are large: fewer samples per pixel side suffice
MASKABLE_ART = 0.80       # the artwork's share of a maskable icon's side (its safe zone)
BACKGROUND = (0x3a / 255, 0x27 / 255, 0x18 / 255)  # the page's theme colour


def render(size, maskable):
    pixels = bytearray()
    n = SUPERSAMPLE
    inset = (1.0 - MASKABLE_ART) / 2 if maskable else 0.0
    scale = MASKABLE_ART if maskable else 1.0
    for py in range(size):
        pixels.append(0)  # PNG filter type of the row: none
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(n):
                for sx in range(n):
                    x = ((px + (sx + 0.5) / n) / size - inset) / scale
                    y = ((py + (sy + 0.5) / n) / size - inset) / scale
                    c = make_icon.sample(x, y) if 0.0 <= x <= 1.0 and 0.0 <= y <= 1.0 else None
                    if c is None and maskable:
                        c = BACKGROUND
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1.0
            if a > 0.0:
                pixels += bytes((round(255 * r / a), round(255 * g / a), round(255 * b / a),
                                 round(255 * a / (n * n))))
            else:
                pixels += bytes(4)
    return make_icon.png(size, size, bytes(pixels))


ICONS = (("icon-192.png", 192, False), ("icon-512.png", 512, False), ("maskable-512.png", 512, True))


def main():
    check = "--check" in sys.argv[1:]
    os.makedirs(OUT_DIR, exist_ok=True)
    stale = []
    for name, size, maskable in ICONS:
        data = render(size, maskable)
        path = os.path.normpath(os.path.join(OUT_DIR, name))
        if check:
            if not os.path.exists(path) or open(path, "rb").read() != data:
                stale.append(path)
        else:
            with open(path, "wb") as f:
                f.write(data)
            print(f"wrote {path}")
    if stale:
        print("stale icons (run tools/make_web_icons.py): " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
