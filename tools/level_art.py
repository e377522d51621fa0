"""The artwork of a level: sky, clouds, the cut-away ground, the tunnel and its rim, the finish.

tools/make_levels.py calls artwork() for every level; it returns the template nodes that show
it. The sky of each level is a small gradient texture of its own. The ground and the tunnel
are shared by all levels (assets/Textures/Levels/Strata, TunnelGrain, Lip<k>): textures that
tile seamlessly, repeated across the field and tinted per level, so the web download carries a
few small pictures instead of one large one per level. A level's look comes from its palette
(assets/Levels/palettes.json: its sky, the ground's and the tunnel's tints, the tunnel's rim and
where its strata tile starts), the lip of TOPS below (one per level number, cycled) and how much
darker the ground gets with depth (deeper levels darker).

How the dug path shows: the ground and its lip are drawn outside the cells' masks, the tunnel
only inside them, and the rim only in the band that each mask marks around itself (its rim
width), so every tunnel has a lighter edge where the drill cut.
"""
import functools
import math
import os
import random

from pngwrite import Canvas, hex_color, mix, shade, texture_asset, value_noise

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

# The top edge of the ground (grass or sand) of Lip<k>, one per level number, cycled.
TOPS = ["#6cc24a", "#e9cf8a", "#8cc84b"]
# The colours the shared strata texture is drawn in (it is stored relative to "ground").
STRATA_ART = {"ground": "#d39a58", "strata": ("#dca363", "#c98a4b", "#b9793f", "#a56a3a"), "pebble": "#8d6e58"}

PPU = 16          # texture pixels per world unit of the lip
# Texture pixels per world unit of the strata. The ground fills the screen, so it is drawn finer
# than the rest: on a phone (2532 pixels for the 12-unit view, 211 a unit) a texel covers about
# 5 device pixels, and everything in it is drawn anti-aliased (band edges and lines by their
# distance, pebbles and shells by their outlines), so magnified it shows smooth edges, never
# stair steps.
STRATA_PPU = 40
MARGIN = 2.0      # ground reaches this far past the field on each side (wider than any view)
STRATA_TILE = (6.0, 8.0)   # world units of one strata texture (it repeats)
TUNNEL_TILE = 4.0          # world units of one tunnel texture
LIP_TILE = (4.0, 2.0)      # world units of one lip texture (repeats across the top edge)

def _hex(c):
    return "#%02x%02x%02x" % tuple(int(round(min(max(v, 0), 1) * 255)) for v in c[:3])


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


def _sky(n, horizon):
    """The sky of level n: from a darker shade of `horizon` at the top down to it."""
    c = Canvas(4, 128)
    top, low = hex_color(_hex(shade(hex_color(horizon), 0.78))), hex_color(horizon)
    for y in range(128):
        t = (y / 127) ** 1.4
        for x in range(4):
            c.set(x, y, mix(top, low, t))
    return _texture(f"Sky{n}", c)


def _wrap_noise(seed, cells_x, cells_y):
    """Smooth value noise in 0..1 on a lattice of cells_x x cells_y cells that wraps around:
    noise(u, v) with u, v in 0..1 tiles seamlessly."""
    rnd = random.Random(seed)
    table = [[rnd.random() for _ in range(cells_x)] for _ in range(cells_y)]

    def noise(u, v):
        x, y = (u % 1.0) * cells_x, (v % 1.0) * cells_y
        ix, iy = int(x), int(y)
        fx, fy = x - ix, y - iy
        sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        x0, x1, y0, y1 = ix % cells_x, (ix + 1) % cells_x, iy % cells_y, (iy + 1) % cells_y
        a = table[y0][x0] + (table[y0][x1] - table[y0][x0]) * sx
        b = table[y1][x0] + (table[y1][x1] - table[y1][x0]) * sx
        return a + (b - a) * sy

    return noise


def _wrapped(c, draw, x, y, reach):
    """Calls draw(x, y) once more for every canvas edge within `reach` pixels, shifted by the
    canvas size, so a feature crossing an edge continues on the other side of a tiling texture."""
    for dx in (-c.w, 0, c.w):
        for dy in (-c.h, 0, c.h):
            if -reach <= x + dx < c.w + reach and -reach <= y + dy < c.h + reach:
                draw(x + dx, y + dy)


# The strata's near-top brightness per channel, relative to the ground colour, as the level
# templates' ground tints carry it. Fixed, so that redrawing the texture finer leaves every
# level's tint (and so its colours) as they are.
STRATA_PEAK = (1.1314677054997317, 1.4276676104007038, 2.1039715522700564)


def _relative(canvas, base, peak=None):
    """Divides each pixel by `base` and by a near-top brightness per channel (the 99th
    percentile, or `peak` when given; the few brighter pixels of fossils saturate): a texture
    that, tinted by the returned peak times a level's ground colour, shows that level's ground."""
    if peak is None:
        peak = []
        for i in range(3):
            vals = sorted(p[i] / base[i] for p in canvas.px)
            peak.append(vals[int(len(vals) * 0.99)])
    peak = list(peak)
    for p in canvas.px:
        for i in range(3):
            p[i] = min(p[i] / base[i] / peak[i], 1.0)
    return peak


@functools.lru_cache(maxsize=None)
def _strata():
    """One tile of ground, drawn in the first palette's colours and stored relative to its ground
    colour: strata with wavy boundaries and thin dark lines between them, blotches, pebbles and a
    few fossil shells. Returns (texture node, the tint that shows the first palette's ground)."""
    pal = STRATA_ART
    ppu = STRATA_PPU
    k_px = ppu / 16.0  # the shapes were laid out at 16 texels a unit
    w, h = int(STRATA_TILE[0] * ppu), int(STRATA_TILE[1] * ppu)
    rnd = random.Random(1000)
    wave = _wrap_noise(20, 4, 3)
    blotch = _wrap_noise(60, 6, 8)
    strata = [hex_color(s) for s in pal["strata"]]
    # Band boundaries (world units from the tile's top), 1.2 to 3 units apart, four per tile so
    # the colours run round.
    edges = [0.0, 1.7, 3.9, 5.6]
    line_half = 0.045  # half the width of the dark line between two bands, in units
    texel = 1.0 / ppu
    c = Canvas(w, h)
    for py in range(h):
        for px in range(w):
            wy = (py + 0.5) / ppu + (wave((px + 0.5) / w, (py + 0.5) / h) - 0.5) * 0.9
            wy %= STRATA_TILE[1]
            band = max(i for i, e in enumerate(edges) if wy >= e)
            k = 0.98 + 0.08 * (blotch(px / w, py / h) - 0.5)
            col = shade(strata[band], k)
            # The nearest edge (wrapping round the tile), signed: < 0 above it.
            near = min(((wy - e) for e in edges + [STRATA_TILE[1]]), key=abs)
            d = abs(near)
            if d < texel:  # blend into the neighbouring band over one texel
                other = strata[(band - 1) % len(strata)] if near >= 0 else strata[(band + 1) % len(strata)]
                t = 0.5 * (1 - d / texel)
                col = mix(col, shade(other, k), t)
            line = min(max((line_half + 0.5 * texel - d) / texel, 0.0), 1.0)
            if line > 0:
                col = mix(col, shade(col, 0.82), line)
            c.px[py * w + px] = list(col)
    # Pebbles, some bigger than others.
    pebble = hex_color(pal["pebble"])
    for _ in range(int(STRATA_TILE[0] * STRATA_TILE[1] * 0.4)):
        x, y = rnd.uniform(0, w), rnd.uniform(0, h)
        r = rnd.uniform(1.6, 1.8 + 2.6 * rnd.random() ** 2) * k_px
        base = shade(pebble, rnd.uniform(0.85, 1.2))

        def pebble_at(cx, cy, r=r, b=base):
            hl = r * 0.35

            def colour(x, y, d):
                # A highlight up-left, soft-edged; a darker rim a texel or so wide.
                hd = math.hypot(x + 0.5 - cx + hl, y + 0.5 - cy + hl) - hl
                lit = min(max(0.5 - hd, 0.0), 1.0)
                rim = min(max((d + 1.2 * k_px) / 1.0 + 0.5, 0.0), 1.0)
                return mix(mix(b, shade(b, 0.75), rim), shade(b, 1.25), lit)
            c.circle(cx, cy, r, colour)
        _wrapped(c, pebble_at, x, y, r + 2 * k_px)
    # Two fossil shells (spirals).
    for _ in range(2):
        x, y = rnd.uniform(0, w), rnd.uniform(0, h)

        def fossil(cx, cy):
            prev = None
            for i in range(80):
                a, rr = i * 0.225, (1.0 + i * 0.09) * k_px
                p = (cx + math.cos(a) * rr, cy + math.sin(a) * rr)
                if prev:
                    c.line(prev[0], prev[1], p[0], p[1], 1.6 * k_px, (0.95, 0.9, 0.78, 0.85))
                prev = p
        _wrapped(c, fossil, x, y, 12 * k_px)
    peak = _relative(c, hex_color(pal["ground"]), STRATA_PEAK)
    _quantize(c)
    return _shared_texture("Strata", c), peak


@functools.lru_cache(maxsize=None)
def _lip(k, top_hex):
    """The top edge of the ground, a strip that repeats across the field: a grass or sand lip
    with blades over it, a soft shadow under it and roots reaching down into the ground."""
    w, h = int(LIP_TILE[0] * PPU), int(LIP_TILE[1] * PPU)
    rnd = random.Random(300 + k)
    top = hex_color(top_hex)
    c = Canvas(w, h)
    y0 = 4  # blades stand above the lip's line; the row above them stays clear
    for px in range(w):
        # Whole periods across the tile, so the strip joins up with its neighbours.
        lip = y0 + 5 + int(3 * math.sin(px * 2 * math.pi * 11 / w) + 2 * math.sin(px * 2 * math.pi * 4 / w + k))
        for py in range(y0, lip):
            c.px[py * w + px] = list(shade(top, 1.1 - 0.25 * (py - y0) / max(lip - y0, 1))) + [1.0]
        for py in range(lip, min(lip + 6, h)):
            c.px[py * w + px] = [0, 0, 0, 0.2 - 0.03 * (py - lip)]
    for px in range(0, w, 3):
        _wrapped(c, lambda x, y: c.line(x, y, x + rnd.uniform(-1, 1), y - rnd.uniform(0, 4), 1.2,
                                        shade(top, 1.25)), px, y0 + 1, 2)
    for _ in range(3):
        x0, y1, a = rnd.uniform(0, w), y0 + 6, math.pi / 2 + rnd.uniform(-0.4, 0.4)
        pts = [(x0, y1)]
        for _ in range(rnd.randint(3, 4)):
            a += rnd.uniform(-0.5, 0.5)
            pts.append((pts[-1][0] + math.cos(a) * 5, min(pts[-1][1] + math.sin(a) * 5, h - 2)))
        for p, q in zip(pts, pts[1:]):
            _wrapped(c, lambda x, y, p=p, q=q: c.line(x, y, x + q[0] - p[0], y + q[1] - p[1], 1.6,
                                                     (0.45, 0.3, 0.18, 0.7)), p[0], p[1], 8)
    return _shared_texture(f"Lip{k}", c)


@functools.lru_cache(maxsize=None)
def _tunnel_grain():
    """A tile of fine grain for the tunnel, stored relative to its mean so a level's tunnel colour
    tints it."""
    w = h = int(TUNNEL_TILE * 8)
    grain = _wrap_noise(80, 8, 8)
    c = Canvas(w, h)
    for py in range(h):
        for px in range(w):
            v = (0.9 + 0.16 * grain(px / w, py / h)) / 1.06
            c.px[py * w + px] = [v, v, v, 1.0]
    _quantize(c)
    return _shared_texture("TunnelGrain", c)


def _shared_texture(name, canvas):
    """A texture shared by the levels; it repeats (wrap mode Repeat)."""
    png = f"Textures/Levels/{name}.png"
    canvas.write(os.path.join(ASSETS, png))
    texture_asset(os.path.join(ASSETS, "Textures", "Levels", f"{name}.json"), png, wrap=1)
    return {"asset": f"Textures/Levels/{name}"}


def _color(c):
    return [round(min(max(v, 0.0), 1.0), 3) for v in c[:3]] + [1]


def artwork(n, palette, half_width, centre_y, field_height, depth):
    """The sky, cloud, rim, tunnel and ground nodes and the finish line's artwork node of level n in
    `palette` (an entry of assets/Levels/palettes.json). Returns (nodes, finish_line_node)."""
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
    width = 2 * half_width + 2 * MARGIN
    ground_top = centre_y + field_height / 2
    strata, _ = _strata()
    # Darker with depth: the tint falls from the top edge to the bottom so that at the finish
    # line the ground is about two thirds as bright as at the top; deeper levels start darker.
    top_k = 1.0 - 0.04 * (n % 3)
    bottom_k = max(1.0 - 0.34 * field_height / max(depth + 4, 1) - 0.04 * (n % 3), 0.45)
    sprite = {"m_roundness": 0, "m_size": [width, field_height]}
    nodes = [
        {"id": "sky", "name": "Sky", "position": [0, 8, 2],
         "components": [{"type": "SpriteRenderer", "fields": {
             "m_sprite": _sky(n, palette["sky"]), "m_color": "#ffffff", "m_size": [40, 16], "m_roundness": 0,
             "m_sortingOrder": -4}}],
         "children": clouds},
        {"id": "tunnelRim", "name": "TunnelRim", "position": [0, centre_y, 1.5],
         "components": [{"type": "SpriteRenderer", "fields": {
             "m_color": palette["rim"], **sprite, "m_maskInteraction": 3, "m_sortingOrder": -3}}]},
        {"id": "tunnel", "name": "Tunnel", "position": [0, centre_y, 1],
         "components": [{"type": "SpriteRenderer", "fields": {
             "m_sprite": _tunnel_grain(), "m_color": _color(palette["tunnel"]), **sprite,
             "m_tiling": [round(width / TUNNEL_TILE, 3), round(field_height / TUNNEL_TILE, 3)],
             "m_maskInteraction": 1, "m_sortingOrder": -2}}]},
        {"id": "ground", "name": "Ground", "position": [0, centre_y, 1],
         "components": [{"type": "SpriteRenderer", "fields": {
             "m_sprite": strata, "m_color": _color(palette["ground"]),
             "m_bottomTint": _color([bottom_k / top_k] * 3), **sprite,
             "m_tiling": [round(width / STRATA_TILE[0], 3), round(field_height / STRATA_TILE[1], 3)],
             "m_tileOffset": palette["strataOffset"],
             "m_maskInteraction": 2, "m_sortingOrder": -1}}]},
        {"id": "groundLip", "name": "GroundLip",
         "position": [0, round(ground_top + 4 / PPU - LIP_TILE[1] / 2, 3), 0.9],
         "components": [{"type": "SpriteRenderer", "fields": {
             "m_sprite": _lip(n % len(TOPS), TOPS[n % len(TOPS)]), "m_color": "#ffffff", "m_roundness": 0,
             "m_size": [width, LIP_TILE[1]], "m_tiling": [round(width / LIP_TILE[0], 3), 1],
             "m_maskInteraction": 2, "m_sortingOrder": -1}}]},
    ]
    finish_line = {"id": "finishLine", "name": "FinishLine", "position": [0, 0, -0.5],
                   "components": [{"type": "SpriteRenderer", "fields": {
                       "m_sprite": {"asset": "Textures/Finish"}, "m_color": "#ffffff", "m_size": [7.525, 0.35],
                       "m_roundness": 0, "m_sortingOrder": 2}}]}
    return nodes, finish_line
