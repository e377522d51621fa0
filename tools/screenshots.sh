#!/usr/bin/env bash
# Writes docs/screenshots/*.png with the game itself: headless runs of `deepline` (offscreen GL)
# at set frames of set levels, each with a fresh settings file and a fixed seed.
#   tools/screenshots.sh [path/to/deepline]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/default/bin/deepline}
OUT=docs/screenshots
mkdir -p "$OUT"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shot() {  # name, then deepline flags
    local name=$1
    shift
    rm -f "$work/settings.json"
    # An autoplay stopped before the result exits with 5: that is the point of a mid-race shot.
    "$BIN" --headless --quiet --seed 7 --settings "$work/settings.json" "$@" --screenshot "$OUT/$name.png" \
        >/dev/null || [ $? -eq 5 ]
    echo "$OUT/$name.png"
}

shot start --level 1 --frames 40
shot race --level 1 --autoplay --frames 380      # a diamond just taken: the trail and "+speed"
shot crate --level 2 --autoplay --frames 640     # a crate breaking
shot win --level 1 --autoplay --frames 1080

# The lose screen: the same game with a faster bot (a copy of the assets, changed only there).
cp -r assets "$work/assets"
python3 - "$work/assets/Resources/Prefabs/Vehicles/Bot.json" <<'PY'
import json, sys
p = sys.argv[1]
v = json.load(open(p))
for c in v["components"]:
    if c["type"] == "BotController":
        c["fields"]["m_speed"] = 2.0
json.dump(v, open(p, "w"))
PY
shot lose --level 1 --assets "$work/assets" --autoplay --frames 700
