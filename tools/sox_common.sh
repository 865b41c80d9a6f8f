# Sourced by the sound scripts (tools/make_*_sounds.sh) from the repository's root: where the
# sounds go, their format (mono, 22 050 Hz, 16-bit WAV) and `make FILE SYNTH...`, a sox call in
# its repeatable mode (-R: fixed dither and noise seeds), so running a script again writes the
# same bytes. Leaves $TMP, a scratch folder removed when the script ends.
OUT=assets/audio
RATE=22050  # Hz
command -v sox >/dev/null || { echo "$(basename "$0" .sh): sox is not installed (Debian package: sox)" >&2; exit 1; }
SOX=(sox -R -V1)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$OUT"
make() { "${SOX[@]}" -n -r "$RATE" -c 1 -b 16 "$@"; }
