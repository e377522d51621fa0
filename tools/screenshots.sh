#!/usr/bin/env bash
# Writes docs/screenshots/*.png with the game itself: headless runs of `deepline` (offscreen GL)
# at set frames of set levels, each with a fresh settings file and a fixed seed, in the window's
# size (540 x 960) and a phone's (1170 x 2532, names ending in -phone).
#   tools/screenshots.sh [path/to/deepline]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/default/bin/deepline}
OUT=docs/screenshots
mkdir -p "$OUT"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shot() {  # name, then deepline flags; one shot at each size
    local name=$1
    shift
    for size in "540 960 $name" "1170 2532 $name-phone"; do
        read -r w h file <<<"$size"
        rm -f "$work/settings.json"
        # An autoplay exits with 1 for a lost race and 5 when stopped before the result (a
        # mid-race shot): both are what the shot is for.
        local status=0
        "$BIN" --headless --quiet --seed 7 --settings "$work/settings.json" --width "$w" --height "$h" "$@" \
            --screenshot "$OUT/$file.png" >/dev/null || status=$?
        [ "$status" -eq 0 ] || [ "$status" -eq 1 ] || [ "$status" -eq 5 ]
        echo "$OUT/$file.png"
    done
}

# Before START: a drill drawn, the vehicles and their drills in view above the start card (with
# level 3's one-time tip), the finished stroke kept on the tray.
cat >"$work/drawn.plan" <<'PLAN'
stroke 0.3: 300,330 380,300 460,280 540,272 620,280 700,300 780,330
start 30
PLAN
shot start --level 3 --plan "$work/drawn.plan" --frames 90
# Racing without a drill: the bot leads, visible below the player, the gauge shows it ahead.
printf 'start 0.5\n' >"$work/undrawn.plan"
shot race-bot-ahead --level 1 --plan "$work/undrawn.plan" --frames 400
shot race --level 1 --autoplay --frames 380      # a diamond just taken: the trail and "+speed"
shot crate --level 5 --autoplay --frames 480     # crates showing the hits they take
shot win --level 1 --autoplay --frames 1080      # both times, the margin, the best time
shot lose --level 1 --plan "$work/undrawn.plan" --frames 1500
