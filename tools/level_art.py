"""The artwork of a level: sky, clouds, the cut-away ground, the tunnel and its rim, the finish.

tools/make_levels.py calls artwork() for every level; it draws the level's textures into
assets/Textures/Levels (PNG + JSON texture asset) and returns the template nodes that show
them. The colours come from the level's own "sky", "ground" and "tunnel" entries when it has
them, else from the palette below (one per level number, cycled); deeper levels get darker,
rockier ground.

How the dug path shows: the ground sprite is drawn outside the cells' masks, the tunnel sprite
only inside them, and the rim sprite only in the band that each mask marks around itself (its
rim width), so every tunnel has a lighter edge where the drill cut.
"""
import math
import os
import random

from pngwrite import Canvas, hex_color, mix, shade, texture_asset, value_noise

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

# sky (top, horizon), top edge (grass or sand), ground strata, tunnel, pebbles.
PALETTES = [
    {"sky": ("#5fb4ec", "#c4ecff"), "top": "#6cc24a", "ground": "#d39a58", "tunnel": "#3a2418",
     "strata": ("#dca363", "#c98a4b", "#b9793f", "#a56a3a"), "pebble": "#8d6e58"},
    {"sky": ("#58c2b8", "#d6f5e8"), "top": "#e9cf8a", "ground": "#c98450", "tunnel": "#2f1d14",
     "strata": ("#d4935a", "#bf7a48", "#a9683f", "#935a3a"), "pebble": "#7b6a60"},
    {"sky": ("#f08a5d", "#ffe0a3"), "top": "#8cc84b", "ground": "#b0714c", "tunnel": "#281810",
     "strata": ("#bd7d55", "#a66a48", "#8f5b40", "#77503e"), "pebble": "#6f6a6a"},
]

PPU = 16          # texture pixels per world unit of ground (the web build downloads every level's)
MARGIN = 2.0      # ground reaches this far past the field on each side (wider than any view)


def _hex(c):
    return "#%02x%02x%02x" % tuple(int(round(min(max(v, 0), 1) * 255)) for v in c[:3])


def _palette(n, spec):
    p = dict(PALETTES[n % len(PALETTES)])
    if "sky" in spec:
        p["sky"] = (_hex(shade(hex_color(spec["sky"]), 0.78)), spec["sky"])
    if "ground" in spec:
        g = hex_color(spec["ground"])
        p["ground"] = spec["ground"]
        p["strata"] = tuple(_hex(shade(g, k)) for k in (1.08, 1.0, 0.9, 0.8))
    if "tunnel" in spec:
        p["tunnel"] = spec["tunnel"]
    return p


def _texture(name, canvas):
    png = f"Textures/Levels/{name}.png"
    canvas.write(os.path.join(ASSETS, png))
    texture_asset(os.path.join(ASSETS, "Textures", "Levels", f"{name}.json"), png)
    return {"asset": f"Textures/Levels/{name}"}


def _quantize(canvas):
    """Colours to steps of 4 of 255: the eye does not tell on noisy ground, and the PNG (which
    every level's web download carries) shrinks by a third."""
    for p in canvas.px:
        for i in range(3):
            p[i] = round(p[i] * 255 / 4) * 4 / 255


def _sky(n, pal):
    c = Canvas(4, 128)
    top, low = hex_color(pal["sky"][0]), hex_color(pal["sky"][1])
    for y in range(128):
        t = (y / 127) ** 1.4
        for x in range(4):
            c.set(x, y, mix(top, low, t))
    return _texture(f"Sky{n}", c)


def _ground(n, pal, width, height, depth):
    """Strata with wavy boundaries, darker with depth, pebbles and a few fossils; a grassy or
    sandy top edge."""
    w, h = int(round(width * PPU)), int(round(height * PPU))
    rnd = random.Random(1000 + n)
    wave = value_noise(20 + n, 40)
    blotch = value_noise(60 + n, 18)
    strata = [hex_color(s) for s in pal["strata"]]
    # Band boundaries (world units below the top), 1.2 to 3 units apart.
    edges, y = [], 0.35
    while y < height:
        edges.append(y)
        y += rnd.uniform(1.2, 3.0)
    c = Canvas(w, h)
    top_px = int(0.3 * PPU)
    for py in range(h):
        wy = py / PPU
        darken = 1.0 - 0.34 * min(wy / max(depth + 4, 1), 1.0) - 0.04 * (n % 3)
        for px in range(w):
            wob = (wave(px, py * 0.2) - 0.5) * 0.9
            band = 0
            for i, e in enumerate(edges):
                if wy + wob > e:
                    band = i
            col = strata[band % len(strata)]
            k = darken * (0.98 + 0.08 * (blotch(px, py) - 0.5))
            c.px[py * w + px] = list(shade(col, k))
    # Thin dark lines along the strata boundaries.
    for py in range(h):
        wy = py / PPU
        for px in range(w):
            wob = (wave(px, py * 0.2) - 0.5) * 0.9
            for e in edges[1:]:
                if abs(wy + wob - e) < 0.045:
                    c.px[py * w + px] = list(shade(c.px[py * w + px], 0.82))
    # Pebbles: more and bigger further down.
    pebble = hex_color(pal["pebble"])
    count = int(width * height * 1.1)
    for _ in range(count):
        px, py = rnd.uniform(0, w), rnd.uniform(top_px + 6, h)
        deep = py / h
        r = rnd.uniform(1.6, 3.2 + 4.0 * deep)
        if rnd.random() < 0.35 + 0.4 * deep:
            tone = rnd.uniform(0.85, 1.2)
            base = shade(pebble, tone)
            c.circle(px, py, r, lambda x, y, d, b=base, cx=px, cy=py, rr=r:
                     shade(b, 1.25) if (x - cx + rr * 0.35) ** 2 + (y - cy + rr * 0.35) ** 2 < (rr * 0.35) ** 2
                     else (shade(b, 0.75) if d > -1.2 else b))
    # A few fossil shells (spirals) and roots near the top.
    for _ in range(max(2, int(height / 6))):
        cx, cy = rnd.uniform(12, w - 12), rnd.uniform(h * 0.15, h - 12)
        col = (0.95, 0.9, 0.78, 0.85)
        prev = None
        for i in range(40):
            a = i * 0.45
            rr = 1.0 + i * 0.18
            p = (cx + math.cos(a) * rr, cy + math.sin(a) * rr)
            if prev:
                c.line(prev[0], prev[1], p[0], p[1], 1.6, col)
            prev = p
    for _ in range(int(width * 0.8)):
        x0 = rnd.uniform(0, w)
        y0, a = top_px, math.pi / 2 + rnd.uniform(-0.4, 0.4)
        for _ in range(rnd.randint(4, 9)):
            a += rnd.uniform(-0.5, 0.5)
            x1, y1 = x0 + math.cos(a) * 6, y0 + math.sin(a) * 6
            c.line(x0, y0, x1, y1, 1.6, (0.45, 0.3, 0.18, 0.7))
            x0, y0 = x1, y1
    # The top edge: a grass or sand lip with a soft shadow under it.
    top = hex_color(pal["top"])
    for px in range(w):
        lip = top_px + int(3 * math.sin(px * 0.35) + 2 * math.sin(px * 0.13 + n))
        for py in range(0, max(lip, 1)):
            c.px[py * w + px] = list(shade(top, 1.1 - 0.25 * py / max(lip, 1)))
        for py in range(lip, min(lip + 6, h)):
            c.px[py * w + px] = list(shade(c.px[py * w + px], 0.8 + 0.03 * (py - lip)))
        if px % 3 == 0:  # blades over the lip
            c.line(px, 0, px + rnd.uniform(-1, 1), rnd.uniform(0, 4), 1.2, shade(top, 1.25))
    _quantize(c)
    return _texture(f"Ground{n}", c)


def _tunnel(n, pal, width, height):
    ppu = 8
    w, h = int(round(width * ppu)), int(round(height * ppu))
    base = hex_color(pal["tunnel"])
    grain = value_noise(80 + n, 4)
    c = Canvas(w, h)
    for py in range(h):
        for px in range(w):
            c.px[py * w + px] = list(shade(base, 0.9 + 0.16 * grain(px, py)))
    _quantize(c)
    return _texture(f"Tunnel{n}", c)


def artwork(n, spec, half_width, centre_y, field_height, depth):
    """The sky, cloud, rim, tunnel and ground nodes and the finish line's artwork node of level n.
    Returns (nodes, finish_line_node)."""
    pal = _palette(n, spec)
    width = 2 * half_width + 2 * MARGIN
    rnd = random.Random(500 + n)
    clouds = []
    for i in range(3):
        x = -2.6 + i * 2.6 + rnd.uniform(-0.6, 0.6)
        y = rnd.uniform(1.6, 3.4)
        s = rnd.uniform(0.8, 1.3)
        clouds.append({"id": f"cloud{i}", "name": f"Cloud{i}", "position": [round(x, 2), round(y, 2), 1.9],
                       "components": [{"type": "SpriteRenderer", "fields": {
                           "m_sprite": {"asset": "Textures/Cloud"}, "m_color": [1, 1, 1, 0.92],
                           "m_size": [round(1.8 * s, 2), round(0.9 * s, 2)], "m_sortingOrder": -3}}]})
    rim = mix(hex_color(pal["tunnel"]), hex_color(pal["strata"][1]), 0.45)
    nodes = [
        {"id": "sky", "name": "Sky", "position": [0, 8, 2],
         "components": [{"type": "SpriteRenderer", "fields": {
             "m_sprite": _sky(n, pal), "m_color": "#ffffff", "m_size": [40, 16], "m_roundness": 0,
             "m_sortingOrder": -4}}],
         "children": clouds},
        {"id": "tunnelRim", "name": "TunnelRim", "position": [0, centre_y, 1.5],
         "components": [{"type": "SpriteRenderer", "fields": {
             "m_color": _hex(rim), "m_size": [width, field_height], "m_roundness": 0, "m_maskInteraction": 3,
             "m_sortingOrder": -3}}]},
        {"id": "tunnel", "name": "Tunnel", "position": [0, centre_y, 1],
         "components": [{"type": "SpriteRenderer", "fields": {
             "m_sprite": _tunnel(n, pal, width, field_height), "m_color": "#ffffff",
             "m_size": [width, field_height], "m_roundness": 0, "m_maskInteraction": 1, "m_sortingOrder": -2}}]},
        {"id": "ground", "name": "Ground", "position": [0, centre_y, 1],
         "components": [{"type": "SpriteRenderer", "fields": {
             "m_sprite": _ground(n, pal, width, field_height, depth), "m_color": "#ffffff",
             "m_size": [width, field_height], "m_roundness": 0, "m_maskInteraction": 2, "m_sortingOrder": -1}}]},
    ]
    finish_line = {"id": "finishLine", "name": "FinishLine", "position": [0, 0, -0.5],
                   "components": [{"type": "SpriteRenderer", "fields": {
                       "m_sprite": {"asset": "Textures/Finish"}, "m_color": "#ffffff", "m_size": [7.525, 0.35],
                       "m_roundness": 0, "m_sortingOrder": 2}}]}
    return nodes, finish_line
