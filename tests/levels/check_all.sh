#!/bin/bash
# The level checker's whole grid (app/LevelCheck.h, Grid::Full): every level of the table
# tests/plans/outcomes.txt on each of the grid's four screens, as parallel runs of
# check_levels. Usage: check_all.sh BUILD_DIR [JOBS] [check_levels options, e.g. --plan win]...
# Prints every row (each run's output is kept in BUILD_DIR/check-levels/); fails if any run fails.
set -u
build=${1:?build folder}
jobs=${2:-$(nproc)}
shift $(( $# < 2 ? $# : 2 ))
bin="$build/tests/check_levels"
table="$(dirname "$0")/../plans/outcomes.txt"
levels=$(awk '!/^#/ && NF { print NF - 1; exit }' "$table")
out="$build/check-levels"
rm -rf "$out"
mkdir -p "$out"
for level in $(seq 1 "$levels"); do for size in 0 1 2 3; do echo "$level $size"; done; done |
  CHECK_ARGS="$*" xargs -P "$jobs" -n 2 sh -c '"$0" --grid full --level "$1" --size "$2" $CHECK_ARGS > "'"$out"'/$1-$2.txt" 2>&1; echo $? > "'"$out"'/$1-$2.rc"' "$bin"
status=0
for level in $(seq 1 "$levels"); do for size in 0 1 2 3; do
  grep -v ' passed, ' "$out/$level-$size.txt"
  [ "$(cat "$out/$level-$size.rc")" = 0 ] || status=1
done; done
passed=$(cat "$out"/*.txt | awk '/ passed, / { p += $1; f += $3 } END { print p " passed, " f " failed" }')
echo "$passed"
exit $status
