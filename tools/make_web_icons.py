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


def colour(maskable):
    """The colour at (x, y) of an icon's unit square: the artwork, or for a maskable icon the
    artwork shrunk into the middle of the ground's brown."""
    if not maskable:
        return make_icon.sample
    inset = (1.0 - MASKABLE_ART) / 2

    def at(x, y):
        x, y = (x - inset) / MASKABLE_ART, (y - inset) / MASKABLE_ART
        c = make_icon.sample(x, y) if 0.0 <= x <= 1.0 and 0.0 <= y <= 1.0 else None
        return BACKGROUND if c is None else c
    return at


ICONS = (("icon-192.png", 192, False), ("icon-512.png", 512, False), ("maskable-512.png", 512, True))


def main():
    icons = ((os.path.join(OUT_DIR, name), make_icon.render(size, SUPERSAMPLE, colour(maskable)))
             for name, size, maskable in ICONS)
    return make_icon.write_icons(icons, "--check" in sys.argv[1:], "tools/make_web_icons.py")


if __name__ == "__main__":
    sys.exit(main())
