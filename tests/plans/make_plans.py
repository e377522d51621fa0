#!/usr/bin/env python3
"""Writes the race plans of the level table (tests/plans/outcomes.txt):

- generic/<name>.plan: drawings a player might try, the same on every level: lines of several
  widths, dashes, upright lines, zigzags, arcs, circles, and some of them with one redraw at a
  few times;
- shifted/Level<N>-early.plan and -late.plan: the shipped plan of template N
  (assets/Plans/Level<N>.plan) with every redraw (every stroke after START) moved 1 s earlier or
  later;
- alt/Level<N>-a.plan and -b.plan: the shipped plan drawn with other strokes at the same times
  (a: the narrow dash upright, the wide line a flat zigzag; b: a shorter dash, a shorter wide
  line, a wider medium one), other drawings that should win the level too.

Points are drawing-panel pixels of the 1080 x 1920 reference screen from the panel's
bottom-left corner (the panel is 1080 x 520), as in every plan. Run it again after changing a
shipped plan; the files it writes are ordinary plans.
"""
import math
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
PLANS = os.path.join(HERE, "..", "..", "assets", "Plans")
CX, CY = 540, 260  # the panel's centre


def pts(points):
    return " ".join(f"{round(x)},{round(y)}" for x, y in points)


def line(width, y=CY, cx=CX):
    """A flat line drawn left to right."""
    return [(cx - width / 2, y), (cx + width / 2, y)]


def upright(height):
    return [(CX, CY + height / 2), (CX, CY - height / 2)]


def diagonal(size):
    return [(CX - size / 2, CY - size / 2), (CX + size / 2, CY + size / 2)]


def zigzag(width, height, teeth=4):
    n = teeth * 2
    return [(CX - width / 2 + width * i / n, CY + (height / 2 if i % 2 == 0 else -height / 2)) for i in range(n + 1)]


def arc(width, height, up=True, steps=12):
    """Half an ellipse: a smile (up=False, bulging down) or a frown (up=True)."""
    out = []
    for i in range(steps + 1):
        a = math.pi * i / steps
        x = CX - width / 2 * math.cos(a)
        y = CY + (height if up else -height) * math.sin(a) - (height / 2 if up else -height / 2)
        out.append((x, y))
    return out


def circle(radius, steps=16):
    return [(CX + radius * math.cos(2 * math.pi * i / steps), CY + radius * math.sin(2 * math.pi * i / steps))
            for i in range(steps + 1)]


def hook():
    return [(700, 360), (560, 360), (440, 350), (400, 300), (420, 220), (500, 180), (600, 190)]


def scribble():
    return [(420, 300), (660, 220), (460, 200), (640, 320), (500, 330), (600, 180)]


SINGLE = {
    "line-80": line(80), "line-160": line(160), "line-240": line(240), "line-360": line(360),
    "line-480": line(480), "line-640": line(640), "line-800": line(800), "line-960": line(960),
    "dash-40": line(40, y=420), "dash-100-low": line(100, y=80),
    "slash": diagonal(100), "diagonal": diagonal(400),
    "upright-100": upright(100), "upright-200": upright(200), "upright-400": upright(400),
    "zigzag-narrow-flat": zigzag(240, 60), "zigzag-narrow-tall": zigzag(240, 240),
    "zigzag-wide-flat": zigzag(800, 80), "zigzag-wide-tall": zigzag(800, 300),
    "arc-smile-small": arc(240, 80, up=False), "arc-smile-wide": arc(800, 200, up=False),
    "arc-frown-small": arc(240, 80), "arc-frown-wide": arc(800, 200), "arc-frown-flat": arc(960, 60),
    "circle-small": circle(60), "circle-big": circle(220),
    "hook": hook(), "scribble": scribble(),
}

# (name, first drawing, redraw, redraw time in seconds since the level appeared)
REDRAWN = [
    ("narrow-then-wide-4s", "line-80", "line-800", 4), ("narrow-then-wide-8s", "line-80", "line-800", 8),
    ("narrow-then-wide-12s", "line-80", "line-800", 12),
    ("wide-then-narrow-4s", "line-800", "line-80", 4), ("wide-then-narrow-8s", "line-800", "line-80", 8),
    ("wide-then-narrow-12s", "line-800", "line-80", 12),
    ("medium-then-narrow-6s", "line-480", "line-80", 6), ("medium-then-narrow-10s", "line-480", "line-80", 10),
    ("narrow-then-medium-6s", "line-80", "line-480", 6), ("narrow-then-medium-10s", "line-80", "line-480", 10),
    ("wide-then-medium-8s", "line-800", "line-480", 8),
    ("zigzag-then-line-6s", "zigzag-wide-flat", "line-160", 6),
    ("arc-then-dash-8s", "arc-frown-wide", "dash-40", 8),
]


def shipped_plans():
    """(template number, file name, lines) of every shipped plan, in file-name order."""
    for name in sorted(os.listdir(PLANS)):
        m = re.fullmatch(r"Level(\d+)\.plan", name)
        if m:
            yield m.group(1), name, open(os.path.join(PLANS, name)).read().splitlines()


def generic():
    for name, p in SINGLE.items():
        yield name, f"# A generic drawing: {name}.\nstroke 0.1: {pts(p)}\nstart 0.5\n"
    for name, first, second, t in REDRAWN:
        yield name, (f"# A generic drawing: {first}, redrawn as {second} at {t} s.\n"
                     f"stroke 0.1: {pts(SINGLE[first])}\nstart 0.5\nstroke {t}: {pts(SINGLE[second])}\n")


def shifted():
    for number, name, lines in shipped_plans():
        for label, dt in (("early", -1.0), ("late", 1.0)):
            started = False
            body = [f"# {name} with every redraw moved {abs(dt):g} s {label}r."]
            for ln in lines:
                s = ln.split("#")[0].strip()
                if not s:
                    continue
                if s.startswith("start"):
                    started = True
                elif started and s.startswith("stroke"):
                    t, rest = s[len("stroke"):].split(":", 1)
                    s = f"stroke {float(t) + dt:g}:{rest}"
                body.append(s)
            yield f"Level{number}-{label}", "\n".join(body) + "\n"


# The shipped plans' strokes and what the alternatives draw instead.
NARROW, WIDE, MEDIUM = "580,260 500,260", "780,260 300,260", "720,260 360,260"
ALTERNATIVES = {
    "a": {NARROW: pts(upright(100)), WIDE: pts(zigzag(800, 80)), MEDIUM: pts(arc(600, 60))},
    "b": {NARROW: pts(line(40, y=420)), WIDE: pts(line(800)), MEDIUM: pts(line(480))},
}


def alternatives():
    for number, name, lines in shipped_plans():
        for label, swap in ALTERNATIVES.items():
            body = [f"# {name} drawn with other strokes ({label})."]
            for ln in lines:
                s = ln.split("#")[0].strip()
                if not s:
                    continue
                if s.startswith("stroke"):
                    head, points = s.split(":", 1)
                    s = f"{head}: {swap.get(points.strip(), points.strip())}"
                body.append(s)
            yield f"Level{number}-{label}", "\n".join(body) + "\n"


# Each family's folder and the (name, text) of its plans. A family's folder is written anew:
# plans it no longer makes are removed.
FAMILIES = [("generic", generic), ("shifted", shifted), ("alt", alternatives)]


def write_family(folder, plans):
    out = os.path.join(HERE, folder)
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        if name.endswith(".plan"):
            os.remove(os.path.join(out, name))
    for name, text in plans():
        with open(os.path.join(out, name + ".plan"), "w") as f:
            f.write(text)


if __name__ == "__main__":
    for folder, plans in FAMILIES:
        write_family(folder, plans)
