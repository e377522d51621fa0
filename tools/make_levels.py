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

# depth: how far below the start the finish line lies; colours: ground and tunnel.
# items: (template, x, y) placed in the level. The player races down x = -1.6 and the
# bot down x = +1.6; crates knock a vehicle back until they break, rocks and spinners stop the
# drills while touched, diamonds boost the player (a wide drill reaches the ones off its line).
PLAYER_X, BOT_X = -1.6, 1.6
CRATE, ROCK, SPINNER, DIAMOND = ("Prefabs/Obstacles/Crate", "Prefabs/Obstacles/Rock",
                                 "Prefabs/Obstacles/Spinner", "Prefabs/Pickups/Diamond")


def both_lanes(template, y):
    return [(template, PLAYER_X, y), (template, BOT_X, y)]


LEVELS = [
    {"depth": 16, "ground": "#c98a4b", "tunnel": "#3a2418", "sky": "#8ccbf0",
     "items": both_lanes(CRATE, -5) + both_lanes(ROCK, -12)
              + [(DIAMOND, PLAYER_X, -8.5), (DIAMOND, PLAYER_X + 0.5, -10.5)]},
    {"depth": 22, "ground": "#b9784a", "tunnel": "#2f1d14", "sky": "#9fd6c8",
     "items": both_lanes(CRATE, -5) + both_lanes(CRATE, -13) + [(SPINNER, 0, -9), (SPINNER, 0, -17)]
              + [(DIAMOND, PLAYER_X, -7.5), (DIAMOND, PLAYER_X - 0.6, -11), (DIAMOND, PLAYER_X + 0.6, -15.5),
                 (DIAMOND, PLAYER_X, -19)]},
    {"depth": 28, "ground": "#a0674a", "tunnel": "#281810", "sky": "#f0c38c",
     "items": both_lanes(CRATE, -4.5) + both_lanes(ROCK, -9) + both_lanes(CRATE, -14) + both_lanes(CRATE, -21)
              + [(SPINNER, 0, -7), (SPINNER, 0, -12), (SPINNER, 0, -18), (SPINNER, 0, -24)]
              + [(DIAMOND, PLAYER_X + 0.5, -6), (DIAMOND, PLAYER_X - 0.5, -11), (DIAMOND, PLAYER_X, -16.5),
                 (DIAMOND, PLAYER_X + 0.6, -19), (DIAMOND, PLAYER_X, -25)]},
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


def level(n, spec):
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
    art, finish_line = level_art.artwork(n, spec, HALF_WIDTH, centre_y, field_height, depth)
    return {
        "id": "level",
        "name": f"Level{n}",
        "children": [
            *art,
            {"id": "cells", "name": "Cells", "components": [{"type": "MaskManager"}], "children": cells},
            {"id": "items", "name": "Items", "children": [
                {"template": t, "position": [x, y, 0]} for (t, x, y) in spec.get("items", [])]},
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
    for n, spec in enumerate(LEVELS):
        with open(os.path.join(ROOT, f"Level{n}.json"), "w") as f:
            json.dump(level(n, spec), f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
