#!/usr/bin/env python3
"""Writes assets/Levels/generated.json: the seed each generated level plays with.

Levels past the hand-made templates are laid out by the game's level generator
(game/levels/LevelGenerator.cpp) from a level number and a seed. For every level of the
range this script asks the level checker, `deepline check-level N --find-seed`, for the first
seed (1, 2, 3, ...) whose level it proves fair: over the grid of screen sizes, frame times and
seeds, racing without a drill loses, one wide stroke never redrawn loses (from four sections
on), and the plan the level was built around wins by at least 0.3 s. The checks of different
levels run in parallel processes (--jobs). The table records each level's seed and the
fingerprint of the level that was proven; the game lays the level out from it at run time.

    tools/make_generated_levels.py [--first 13] [--last 212] [--jobs N] [--deepline PATH]
                                   [--sizes 540x960,...] [--out FILE]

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
    if args.sizes:
        cmd += ["--sizes", args.sizes]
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
    p.add_argument("--sizes", default="", help="only these screen sizes (default: the checker's whole grid)")
    p.add_argument("--out", default=os.path.join(ROOT, "assets", "Levels", "generated.json"))
    args = p.parse_args()

    started = time.monotonic()
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {pool.submit(check, args.deepline, n, args): n for n in range(args.first, args.last + 1)}
        for f in concurrent.futures.as_completed(futures):
            r = f.result()
            results[r["level"]] = r
            tried = len(r["tried"])
            print(f"level {r['level']}: {'seed ' + str(r['seed']) if r['passed'] else 'NO SEED PASSED'}"
                  f" ({tried} tried, smallest margin {r['smallestMargin']:+.2f} s, {r['seconds']:.1f} s)", flush=True)
    failed = [n for n, r in sorted(results.items()) if not r["passed"]]
    elapsed = time.monotonic() - started
    if failed:
        print(f"no seed passed for levels {failed}; table not written", file=sys.stderr)
        return 1
    generators = {r["generator"] for r in results.values()}
    sizes = args.sizes or "540x960,1080x1920,1170x2532,1440x3200"
    lines = [f'    [{n}, {results[n]["seed"]}, "{results[n]["fingerprint"]}"]' for n in sorted(results)]
    text = ("{\n"
            '  "about": "Seeds of the generated levels that the level checker proved fair; written by '
            'tools/make_generated_levels.py",\n'
            f'  "generator": {generators.pop()},\n'
            f'  "proof": {{"sizes": {json.dumps(sizes.split(","))}, "frameTimes": ["1/8", "1/30", "1/60", "1/144", '
            f'"jitter"], "seeds": [1, 2, 3], "winningMargin": 0.3}},\n'
            '  "levels": [\n' + ",\n".join(lines) + "\n  ]\n}\n")
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w") as f:
        f.write(text)
    retried = sum(len(r["tried"]) - 1 for r in results.values())
    print(f"{len(results)} levels proven ({retried} seeds failed and were skipped) in {elapsed:.0f} s; "
          f"wrote {os.path.relpath(args.out)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
