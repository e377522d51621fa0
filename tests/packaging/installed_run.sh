#!/usr/bin/env bash
# Installs the build into a temporary prefix and plays a headless race with the installed binary,
# which must take its assets from PREFIX/share/deepline/assets.
#   installed_run.sh BUILD_DIR CMAKE
set -euo pipefail
build=$1 cmake=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$tmp/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.txt" || { cat "$tmp/install.txt"; fail "cmake --install"; }

for f in bin/deepline share/deepline/assets/Scenes/Game.json share/deepline/assets/Resources/Prefabs/Levels/Level0.json \
         share/applications/deepline.desktop share/doc/deepline/copyright share/doc/deepline/changelog.gz \
         share/man/man6/deepline.6.gz share/metainfo/invalid.example.deepline.metainfo.xml; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/deepline" ] || fail "bin/deepline is not executable"
[ ! -e "$prefix/share/lintian" ] || fail "a plain install holds the package's lintian overrides"
grep -q '^Exec=deepline$' "$prefix/share/applications/deepline.desktop" || fail "the desktop entry does not start deepline"
grep -q '^Icon=deepline$' "$prefix/share/applications/deepline.desktop" || fail "the desktop entry names no icon"
# Each icon is a PNG of the size its folder says (width and height in the header's bytes 16-23).
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/deepline.png
  [ -s "$icon" ] || fail "icon $size is not installed"
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is not a PNG"
  read -r w h <<<"$(head -c 24 "$icon" | tail -c 8 | od -An -tu4 --endian=big)"
  [ "$w $h" = "$size $size" ] || fail "$icon is not $size x $size ($w x $h)"
done

# A whole race from the installed tree, with a data folder of its own and no display.
data=$tmp/data
out=$(cd "$tmp" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$data" HOME="$tmp" \
      "$prefix/bin/deepline" --autoplay --headless --seed 7 2>"$tmp/err") || { cat "$tmp/err"; fail "the installed binary failed"; }
echo "$out"
grep -q '^deepline: race over: ' <<<"$out" || fail "no race result in: $out"
[ ! -s "$tmp/err" ] || { cat "$tmp/err"; fail "a plain headless race printed log lines"; }
log=$data/deepline/deepline.log
[ -s "$log" ] || fail "no log file at $log"
grep -q "\[info\] deepline .*: assets $prefix/share/deepline/assets," "$log" ||
  { head -3 "$log"; fail "the installed binary did not take the installed assets"; }
version=$("$prefix/bin/deepline" --version) || fail "--version of the installed binary"
grep -q '^deepline [0-9]' <<<"$version" || fail "--version printed: $version"
# The manual page names the installed version and every flag of --help.
man=$(gzip -dc "$prefix/share/man/man6/deepline.6.gz" | sed 's/\\-/-/g')
grep -qF "\"deepline $(cut -d' ' -f2 <<<"$version")\"" <<<"$man" || fail "the manual page is not of version $version"
for help in "" preview; do
  for flag in $("$prefix/bin/deepline" $help --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "$flag" <<<"$man" || fail "'$flag' of 'deepline $help --help' is not in the manual page"
  done
done
echo "installed run: ok"
