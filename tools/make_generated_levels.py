#!/usr/bin/env python3
"""Writes assets/Levels/generated.json: the seed each generated level plays with.

Levels past the hand-made templates are laid out by the game's level generator
(game/levels/LevelGenerator.cpp) from a level number and a seed. For every level of the
range this script asks the level checker, `deepline check-level N --find-seed`, for the first
seed (1, 2, 3, ...) whose level it proves fair: over the checker's grid of screen sizes, frame
times and race seeds, racing without a drill loses, the first-instinct line (one stroke over most
of the panel, never redrawn) loses from four sections on, and the plan the level was built around
wins by at least 0.3 s. The checks of different levels run in parallel processes (--jobs). The
table records each level's seed and the fingerprint of the level that was proven; the game lays
the level out from it at run time.

--grid table (the default) proves every level on race seeds 1 to 3 at one screen and frame time
and on one more cell, the largest screen at jittering frame times, whose times must equal those
of the same seed (the race does not depend on the screen or the frame times: strokes are in
reference units and the race runs on fixed steps); --grid full plays all 60 cells of the grid.

    tools/make_generated_levels.py [--first 13] [--last 212] [--jobs N] [--deepline PATH]
                                   [--grid table|full] [--out FILE]

Regenerates the whole table from scratch; prints each level as it is proven and the total time.
A level with no passing seed among --max-seeds stops the script with status 1 and no table.
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def check(deepline, level, args):
    cmd = [deepline, "check-level", str(level), "--find-seed", "--json", "--max-seeds", str(args.max_seeds)]
    cmd += ["--grid", args.grid]
    if args.assets:
        cmd += ["--assets", args.assets]
    out = subprocess.run(cmd, capture_output=True, text=True)
    for line in reversed(out.stdout.splitlines()):
        if line.startswith("{"):
            return json.loads(line)
    raise RuntimeError(f"level {level}: check-level gave no result (status {out.returncode}): {out.stderr.strip()}")


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--first", type=int, default=13)
    p.add_argument("--last", type=int, default=212)
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    p.add_argument("--max-seeds", type=int, default=64)
    p.add_argument("--deepline", default=os.path.join(ROOT, "build", "default", "bin", "deepline"))
    p.add_argument("--assets", default="")
    p.add_argument("--grid", default="table", choices=["table", "full"],
                   help="the checker's grid each level is proven on (default: table)")
    p.add_argument("--out", default=os.path.join(ROOT, "assets", "Levels", "generated.json"))
    args = p.parse_args()

    started = time.monotonic()
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {pool.submit(check, args.deepline, n, args): n for n in range(args.first, args.last + 1)}
        for f in concurrent.futures.as_completed(futures):
            r = f.result()
            results[r["level"]] = r
            print(f"level {r['level']}: {'seed ' + str(r['seed']) if r['passed'] else 'NO SEED PASSED: ' + r['why']}"
                  f" ({r['tried']} tried, smallest margin {r['smallestMargin']:+.2f} s, {r['seconds']:.1f} s"
                  f"{'' if r['invariant'] else ', TIMES DEPENDED ON THE SCREEN OR THE FRAME TIMES'})", flush=True)
    failed = [n for n, r in sorted(results.items()) if not r["passed"] or not r["invariant"]]
    elapsed = time.monotonic() - started
    if failed:
        print(f"no seed passed for levels {failed}; table not written", file=sys.stderr)
        return 1
    generators = {r["generator"] for r in results.values()}
    cells = {r["cells"] for r in results.values()}.pop()
    lines = [f'    [{n}, {results[n]["seed"]}, "{results[n]["fingerprint"]}"]' for n in sorted(results)]
    text = ("{\n"
            '  "about": "Seeds of the generated levels that the level checker proved fair; written by '
            'tools/make_generated_levels.py",\n'
            f'  "generator": {generators.pop()},\n'
            f'  "proof": {{"grid": "{args.grid}", "cells": {cells}, "winningMargin": 0.3}},\n'
            '  "levels": [\n' + ",\n".join(lines) + "\n  ]\n}\n")
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w") as f:
        f.write(text)
    retried = sum(r["tried"] - 1 for r in results.values())
    print(f"{len(results)} levels proven ({retried} seeds failed and were skipped) in {elapsed:.0f} s; "
          f"wrote {os.path.relpath(args.out)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
