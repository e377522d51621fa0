#!/usr/bin/env bash
# Runs the README's examples: every fenced block opened with ```sh test runs as a bash script
# (stopping at the first failing command) in a fresh folder, with its own data folder and no
# display, and `build/<preset>/bin/deepline` standing for the binary under test. Also checks that
# every flag of `deepline --help` is described in the README.
#   readme_examples.sh README.md BIN_DIR
set -uo pipefail
readme=$1 bin=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

# Split the marked blocks into block-N.sh files.
awk -v dir="$tmp" '
  /^```sh test[[:space:]]*$/ { n++; file = dir "/block-" n ".sh"; inside = 1; printf "" > file; next }
  inside && /^```/ { inside = 0; close(file); next }
  inside { print > file }
' "$readme"
blocks=("$tmp"/block-*.sh)
[ -e "${blocks[0]}" ] || { echo "FAIL: no \`\`\`sh test block in $readme"; exit 1; }

for block in "${blocks[@]}"; do
  work=$tmp/run-$(basename "$block" .sh)
  mkdir -p "$work"
  sed -E "s#(^|[^[:alnum:]_/.-])build/[[:alnum:]_-]+/bin/deepline#\\1$bin/deepline#g" "$block" >"$work/script.sh"
  if (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work/data" HOME="$work" \
        timeout 300 bash -e -x ./script.sh </dev/null >"$work/out.txt" 2>&1); then
    echo "ok: $(basename "$block"): $(grep -c . "$block") lines"
  else
    echo "FAIL: README block:"; cat "$block"; echo "--- its output:"; tail -n 30 "$work/out.txt"
    failed=1
  fi
done

# Every flag the program accepts is described.
for help in "" "preview"; do
  for flag in $("$bin/deepline" $help --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "$flag" "$readme" || { echo "FAIL: '$flag' of 'deepline $help --help' is not in $readme"; failed=1; }
  done
done
exit $failed
