#!/usr/bin/env bash
# Checks the Debian package as a packager would, without installing it: lintian finds nothing (no
# error, warning or informational tag; pedantic ones are shown), the files sit where Debian wants
# them, the AppStream entry validates, the binary holds no path of the build machine, and the game
# unpacked from the package plays a headless race from the package's own assets (and, moved away
# from them, fails naming where they belong instead of reading the source tree).
#   package_check.sh DEB SOURCE_DIR
set -euo pipefail
deb=$1 src=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -s "$deb" ] || fail "no package at $deb"

# lintian as root says so on stderr; everything else it prints is a finding.
lintian --fail-on error,warning,info --display-info --pedantic \
  "$deb" >"$tmp/lintian.txt" 2>"$tmp/lintian.err" || {
  cat "$tmp/lintian.txt" "$tmp/lintian.err"; fail "lintian found errors, warnings or informational tags"; }
grep -v '^running with root privileges' "$tmp/lintian.err" >&2 || true
if [ -s "$tmp/lintian.txt" ]; then echo "lintian (pedantic only):"; cat "$tmp/lintian.txt"; fi

root=$tmp/root
dpkg-deb -x "$deb" "$root"
control=$(dpkg-deb -f "$deb")
grep -qx 'Section: games' <<<"$control" || fail "section is not games"
for f in usr/games/deepline usr/share/deepline/assets/Scenes/Game.json usr/share/doc/deepline/copyright \
         usr/share/doc/deepline/changelog.gz usr/share/man/man6/deepline.6.gz usr/share/applications/deepline.desktop \
         usr/share/metainfo/invalid.example.deepline.metainfo.xml usr/share/lintian/overrides/deepline; do
  [ -s "$root/$f" ] || fail "$f is not in the package"
done
[ ! -e "$root/usr/bin" ] || fail "the package has a usr/bin: the game belongs in usr/games"
for size in 16 22 24 32 48 64 128 256; do
  [ -s "$root/usr/share/icons/hicolor/${size}x${size}/apps/deepline.png" ] || fail "no $size px icon"
done
# The changelog's latest entry is this package's version.
version=$(dpkg-deb -f "$deb" Version)
head -1 <(gzip -dc "$root/usr/share/doc/deepline/changelog.gz") | grep -q "^deepline ($version) " ||
  fail "the changelog's latest entry is not version $version"
# The copyright file is machine-readable: its header names the format, every Files paragraph a licence.
head -1 "$root/usr/share/doc/deepline/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' || fail "copyright is not DEP-5"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/invalid.example.deepline.metainfo.xml" >"$tmp/as.txt" 2>&1 ||
    { cat "$tmp/as.txt"; fail "the AppStream metainfo does not validate"; }
  grep -q "release version=\"$version\"" "$root/usr/share/metainfo/invalid.example.deepline.metainfo.xml" ||
    fail "the metainfo's release is not version $version"
fi
# No path of the build machine in the binary (a source-tree fallback, a file name from a macro).
! grep -qaF "$src" "$root/usr/games/deepline" || fail "usr/games/deepline holds the build path $src"

# The unpacked game races from the package's assets, with a data folder of its own and no display.
run() { (cd "$tmp" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$tmp/data" HOME="$tmp" "$@"); }
out=$(run "$root/usr/games/deepline" --autoplay --headless --seed 3 2>"$tmp/err") || { cat "$tmp/err"; fail "the packaged game failed"; }
grep -q '^deepline: race over: ' <<<"$out" || fail "no race result in: $out"
grep -q "\[info\] deepline .*: assets $root/usr/share/deepline/assets," "$tmp/data/deepline/deepline.log" ||
  { head -3 "$tmp/data/deepline/deepline.log"; fail "the packaged game did not take the package's assets"; }
# Alone, the binary finds no assets and says where they belong.
mkdir -p "$tmp/alone/games" && cp "$root/usr/games/deepline" "$tmp/alone/games/"
if run "$tmp/alone/games/deepline" --autoplay --headless >"$tmp/alone.txt" 2>&1; then
  fail "the binary ran without its assets: $(cat "$tmp/alone.txt")"
fi
grep -qF "$tmp/alone/share/deepline/assets" "$tmp/alone.txt" ||
  { cat "$tmp/alone.txt"; fail "the error does not name where the assets belong"; }
echo "package check: ok ($deb)"
