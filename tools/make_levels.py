#!/usr/bin/env python3
"""Writes the level templates under assets/Resources/Prefabs/Levels.

Each level is a slice of ground: the ground artwork that the cells cut tunnels
into, a pool of diggable cells (instances of Prefabs/Terrain/Cell) under a
MaskManager, and the finish line at the bottom. Edit the table below and run this
script to change or add levels; the files it writes are ordinary level templates
and can also be edited by hand.

The pool is not as deep as the level: it covers the view with some margin, and
the MaskManager moves every cell that leaves the top of the view down by the
pool's height (the distance from its first to its last child), switched off again
as fresh ground. The cells are laid out top row first; below the POOL_ROWS
distinct rows comes one extra row, so that the first and the last child lie one
repeat period apart and a recycled top row lands exactly where the row below the
pool would be (on the extra row's heights, which it duplicates from then on).
"""
import json
import os

import level_art

ROOT = os.path.join(os.path.dirname(__file__), "..", "assets", "Resources", "Prefabs", "Levels")
PALETTES = os.path.join(os.path.dirname(__file__), "..", "assets", "Levels", "palettes.json")

# depth: how far below the start the finish line lies; bot_speed: the bot's sinking speed on this
# level (the player sinks at 1), carried by the LevelTuning component. A level's colours are its
# palette in assets/Levels/palettes.json (level n wears palette n), which the generated levels
# wear too.
# items: (template, x, y) or (template, x, y, overrides) placed in the level, overrides being
# component fields of that instance ({"DestructibleObstacle": {"m_hp": 6}}).
#
# The player races down x = -1.6 and the bot down x = +1.6. What the drawing changes:
# - the trigger box is twice the drill's extent, strokes measured in pixels of the 1080 x 1920
#   reference screen whatever the real one: a stroke W reference pixels wide gives a box reaching
#   W / 320 units to each side of the lane, a stroke H pixels tall one H / 200 units up and down (the
#   undrawn vehicle's box is 0.8 x 0.8); the drawing panel is 1080 x 520 reference pixels;
# - diamonds boost only the player and only when its box reaches them, so diamonds off the lane
#   (dx 0.8 and more) need a wide drill;
# - crates knock the vehicle back on every hit until they break, so crates just beside the lane
#   (dx 0.62: inner edge 0.32 from the lane) cost a wide drill, or an undrawn one, many hits
#   while a narrow drill (a dash up to about 100 reference pixels, or an upright one) slips
#   between them; segments that want different drills lie 4 units and more apart, so a redraw
#   1 s early or late still wins;
# - the box leaves the finish when its top passes the line, so a tall drill finishes later.
# Crates in the player's lane stay at x <= -0.75, out of reach of the bot's widest drill. The
# bot's own lane holds rocks and spinners only (they stop its spin, never its motion): nothing
# there reacts to the player's box, however wide, so the bot's race depends on its speed, the
# seed and the level, never on the player. bot_speed is tuned so that each level's shipped plan
# wins by a set margin (0.7 to 2.0 s) over the worst of seeds 1-3; tests/plans/outcomes.txt says
# which drawings win where.
# tests/plans holds the plans that show each level: the winning one ships as
# Plans/Level<N>.plan (played by `deepline --autoplay`), the losing ones are checked by the tests.
PLAYER_X, BOT_X = -1.6, 1.6
CRATE, ROCK, SPINNER, DIAMOND = ("Prefabs/Obstacles/Crate", "Prefabs/Obstacles/Rock",
                                 "Prefabs/Obstacles/Spinner", "Prefabs/Pickups/Diamond")
# A pocket of ground water across both lanes (5 wide, 1.4 high): the vehicles drain it as they
# pass, each leaving a clean channel; nothing in it stops or slows them.
WATER_POCKET = "Prefabs/Terrain/WaterPocket"


def crate(x, y, hp):
    return (CRATE, x, y, {"DestructibleObstacle": {"m_hp": hp}})


def diamond_row(y, dxs):
    """Diamonds on both sides of the player's lane, dx from its centre line."""
    return [(DIAMOND, round(PLAYER_X + s * dx, 3), y) for dx in dxs for s in (-1, 1)]


def diamond_field(top, rows, dxs, gap=1.0):
    return [d for r in range(rows) for d in diamond_row(round(top - r * gap, 3), dxs)]


def crate_gate(y, hp, dx=0.62):
    """Two crates just beside the player's lane: a narrow drill slips between them."""
    return [crate(round(PLAYER_X - dx, 3), y, hp), crate(round(PLAYER_X + dx, 3), y, hp)]


def slalom(top, gates, hp, gap=2.0, dx=0.62):
    return [c for g in range(gates) for c in crate_gate(round(top - g * gap, 3), hp, dx)]


def bot_lane(ys_rock=(), ys_crate=(), ys_spinner=()):
    """The bot's lane: rocks and spinners only (ys_crate are rocks too). They stop its spin but
    never its motion, and nothing there reacts to the player's box, however wide its drill: a
    crate would, and the player breaking it (or being knocked back by it) would move the bot's
    race."""
    return ([(ROCK, BOT_X, y) for y in tuple(ys_rock) + tuple(ys_crate)]
            + [(SPINNER, BOT_X, y) for y in ys_spinner])


def spinners(*ys):
    """Spinners on the player's line: every drill meets them and stops turning while it does."""
    return [(SPINNER, PLAYER_X, y) for y in ys]


LEVELS = [
    # 1. A wide drill reaches the diamonds beside the lane.
    {"depth": 22, "bot_speed": 1.229,
     "items": diamond_field(-3, 3, (0.8, 1.1, 1.4)) + diamond_field(-9, 3, (0.8, 1.1, 1.4))
              + bot_lane(ys_rock=(-6, -12), ys_spinner=(-9,))},
    # 2. A narrow drill slips between the crates.
    {"depth": 18, "bot_speed": 0.956,
     "items": slalom(-4, 5, 3, gap=2.5) + spinners(-15.5)
              + bot_lane(ys_rock=(-7,), ys_crate=(-11,), ys_spinner=(-15.5,))},
    # 3. Keep the drill short: the box leaves the finish when its top passes the line.
    {"depth": 18.5, "bot_speed": 1.142,
     "items": diamond_field(-4, 4, (0.8,)) + diamond_field(-10, 4, (0.8,))
              + bot_lane(ys_rock=(-5, -13), ys_spinner=(-9,))},
    # 4. Redraw when the ground changes: diamonds first, crates after.
    {"depth": 22, "bot_speed": 1.285,
     "items": diamond_field(-3, 6, (0.8, 1.1, 1.4)) + slalom(-12, 4, 3, gap=2.5)
              + bot_lane(ys_rock=(-6,), ys_crate=(-14,), ys_spinner=(-10,))},
    # 5. Hard rock: crates of many hit points beside the lane, after the diamonds.
    {"depth": 24, "bot_speed": 1.097,
     "items": diamond_field(-3, 4, (0.8, 1.1)) + slalom(-10, 5, 8, gap=2.2)
              + bot_lane(ys_rock=(-8,), ys_crate=(-15,), ys_spinner=(-19,))},
    # 6. Crates, then diamonds, then crates: two redraws.
    {"depth": 28, "bot_speed": 1.183,
     "items": slalom(-3, 3, 3, gap=2.2) + diamond_field(-12, 5, (0.8, 1.1, 1.4)) + slalom(-20.5, 3, 3, gap=2.2)
              + spinners(-9.5) + bot_lane(ys_rock=(-5, -22), ys_crate=(-13,), ys_spinner=(-9.5,))},
    # 7. Narrow and short: crates down to the finish, and the line close below them.
    {"depth": 21, "bot_speed": 0.986,
     "items": slalom(-4, 7, 3, gap=2.2) + diamond_row(-2, (0.0,))[:1]
              + bot_lane(ys_rock=(-6, -16), ys_crate=(-10,), ys_spinner=(-13,))},
    # 8. Wide and flat: the diamonds ask for width, the finish for a flat drill.
    {"depth": 24, "bot_speed": 1.377,
     "items": diamond_field(-3, 4, (0.8, 1.0)) + diamond_field(-10, 4, (0.8, 1.0)) + diamond_field(-17, 3, (0.8, 1.0))
              + [(WATER_POCKET, 0.0, -8.3)]
             
              + bot_lane(ys_rock=(-7, -18), ys_crate=(-12,), ys_spinner=(-21,))},
    # 9. Diamonds, crates, diamonds: wide, narrow, wide again.
    {"depth": 31, "bot_speed": 1.427,
     "items": diamond_field(-3, 5, (0.8, 1.1, 1.4)) + slalom(-11.5, 4, 4, gap=2.2)
              + diamond_field(-22.5, 5, (0.8, 1.1, 1.4)) + spinners(-20.5)
              + bot_lane(ys_rock=(-5, -26), ys_crate=(-12, -23), ys_spinner=(-20.5,))},
    # 10. Hard rock in the narrow part: the crates take many hits.
    {"depth": 34, "bot_speed": 1.27,
     "items": diamond_field(-3, 4, (0.8, 1.0))
              + slalom(-10.5, 4, 8, gap=2.0) + diamond_field(-21, 5, (0.8, 1.1, 1.4)) + slalom(-29.5, 2, 8, gap=2.0)
              + bot_lane(ys_rock=(-6, -16, -24), ys_crate=(-13,), ys_spinner=(-19,))},
    # 11. Long race: narrow, wide, narrow, then wide enough for the last diamonds.
    {"depth": 37, "bot_speed": 1.21,
     "items": slalom(-3, 3, 5, gap=2.0) + diamond_field(-11, 5, (0.8, 1.1, 1.4)) + slalom(-19.5, 3, 5, gap=2.0)
              + diamond_field(-28.5, 4, (0.8, 1.0))
              + spinners(-9, -26) + bot_lane(ys_rock=(-5, -20, -30), ys_crate=(-15, -27), ys_spinner=(-9, -26))},
    # 12. The deepest: diamonds and hard crates packed close, turn by turn.
    {"depth": 37, "bot_speed": 1.281,
     "items": diamond_field(-3, 3, (0.8, 1.1, 1.4)) + slalom(-9.5, 3, 8, gap=2.0)
              + diamond_field(-18, 3, (0.8, 1.1, 1.4)) + slalom(-24.5, 3, 8, gap=2.0)
              + diamond_field(-33, 3, (0.8, 1.1, 1.4))
              + spinners(-15.5, -30.5) + bot_lane(ys_rock=(-6, -18, -32), ys_crate=(-12, -25), ys_spinner=(-15.5, -30.5))},
]

CELL = 0.4        # spacing of the cells
HALF_WIDTH = 3.2  # the field spans x in [-HALF_WIDTH, HALF_WIDTH]
TOP = -0.6        # first row of cells
CELL_MASK = 0.62  # size of a cell's sprite mask (Prefabs/Terrain/Cell)

# The view (Scenes/Game): an orthographic camera of size 6 (12 units tall) that
# follows the player's vehicle, its centre 3.2 units below the vehicle. A cell is
# recycled once its centre is more than 5 % of the view's height above the top.
VIEW_HEIGHT = 12.0
RECYCLE_ABOVE_TOP = 0.05 * VIEW_HEIGHT
POOL_MARGIN = 1.0  # ground ready below the bottom edge of the view
# The pool holds one cell per column for every distinct row height; its period,
# POOL_ROWS * CELL, must reach from the recycle line down past the view's bottom.
POOL_ROWS = int(-(-(VIEW_HEIGHT + RECYCLE_ABOVE_TOP + CELL_MASK / 2 + POOL_MARGIN) // CELL))


def item(entry):
    template, x, y = entry[:3]
    node = {"template": template, "position": [x, y, 0]}
    if len(entry) > 3:
        node["components"] = entry[3]
    return node


def level(n, spec, palette):
    depth = spec["depth"]
    cols = int(round(2 * HALF_WIDTH / CELL)) + 1
    cells = []
    for r in range(POOL_ROWS + 1):  # the distinct rows and the extra bottom row
        y = round(TOP - r * CELL, 3)
        for c in range(cols):
            x = round(-HALF_WIDTH + c * CELL, 3)
            cells.append({"template": "Prefabs/Terrain/Cell", "position": [x, y, 0]})
    # The ground runs well past the finish so the view never shows its end.
    field_height = depth + 14
    centre_y = -field_height / 2 + 0.2
    # The finish trigger reaches from above the start down to the finish line, so the vehicles are
    # inside it from the start and the only way out is down across the line: a trigger box that
    # shrinks when its drill is rebuilt can never slip out of it from above.
    trigger_height = depth + 3
    art, finish_line = level_art.artwork(n, palette, HALF_WIDTH, centre_y, field_height, depth)
    return {
        "id": "level",
        "name": f"Level{n}",
        "components": [{"type": "LevelTuning", "fields": {"m_botSpeed": spec["bot_speed"]}}],
        "children": [
            *art,
            {"id": "cells", "name": "Cells", "components": [{"type": "MaskManager"}], "children": cells},
            {"id": "items", "name": "Items", "children": [item(i) for i in spec.get("items", [])]},
            {"id": "finish", "name": "Finish", "position": [0, -depth, 0],
             "components": [
                 {"type": "BoxCollider", "fields": {"m_isTrigger": True, "m_center": [0, trigger_height / 2, 0],
                                                    "m_size": [2 * HALF_WIDTH + 2, trigger_height, 4]}},
                 {"type": "Finish"},
             ],
             "children": [
                 finish_line,
             ]},
        ],
    }


def main():
    os.makedirs(ROOT, exist_ok=True)
    for name in os.listdir(ROOT):
        if name.startswith("Level") and name.endswith(".json"):
            os.remove(os.path.join(ROOT, name))
    with open(PALETTES) as f:
        palettes = json.load(f)["palettes"]
    if len(palettes) < len(LEVELS):
        raise SystemExit(f"{PALETTES}: {len(palettes)} palettes for {len(LEVELS)} levels")
    for n, spec in enumerate(LEVELS):
        with open(os.path.join(ROOT, f"Level{n}.json"), "w") as f:
            json.dump(level(n, spec, palettes[n]), f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
