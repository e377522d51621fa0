#!/usr/bin/env bash
# Encodes the generated sounds (assets/Sounds/*.wav, written by tools/make_sounds.py) into
# Ogg Vorbis beside them and points each clip asset (assets/Sounds/NAME.json) at its .ogg.
# Run it again after the WAVs change; its output is committed like the other art.
#   tools/encode_sounds.sh [QUALITY]     (oggenc quality, -1..10; 3 by default)
# Needs oggenc (Debian: vorbis-tools). The shipped data (web pack, install) leaves the WAVs out.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir="$here/assets/Sounds"
quality=${1:-3}
command -v oggenc >/dev/null || { echo "encode_sounds: oggenc is missing (apt-get install vorbis-tools)" >&2; exit 1; }
shopt -s nullglob
wavs=("$dir"/*.wav)
[ ${#wavs[@]} -gt 0 ] || { echo "encode_sounds: no WAV files in $dir (run tools/make_sounds.py)" >&2; exit 1; }
for wav in "${wavs[@]}"; do
  name=$(basename "$wav" .wav)
  # No comment tags and a fixed serial number: the same WAV gives the same file.
  oggenc --quiet --quality "$quality" --serial 1 --discard-comments -o "$dir/$name.ogg" "$wav"
  printf '{"type": "AudioClip", "fields": {"m_file": "Sounds/%s.ogg"}}\n' "$name" >"$dir/$name.json"
  echo "encode_sounds: $name.ogg $(stat -c %s "$dir/$name.ogg") bytes (from $(stat -c %s "$wav"))"
done
