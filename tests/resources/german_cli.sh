#!/bin/sh
# Runs korvalt-convert under a German locale: usage, errors, report lines and
# the closing line in German; English again without the language.
#   german_cli.sh KORVALT_CONVERT SOX
set -eu
prog=$1
sox=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0
expect() {  # FILE TEXT: TEXT is one whole line of FILE
  if ! grep -qxF -- "$2" "$1"; then
    echo "FAIL: missing line: $2"
    echo "--- $1:"
    cat "$1"
    status=1
  fi
}

unset KORVALT_LOCALEDIR LANG LC_MESSAGES
export LC_ALL=C.UTF-8 LANGUAGE=de

"$prog" --help >"$dir/help"
expect "$dir/help" "Aufruf: korvalt-convert [--subfolder] [--overwrite] PFAD..."
expect "$dir/help" "  --overwrite   eine vorhandene Ausgabedatei ersetzen, statt einen nummerierten"
expect "$dir/help" "                Namen zu wählen"

# wc -L counts columns in the locale's characters.
width=$(wc -L <"$dir/help")
if [ "$width" -gt 80 ]; then
  echo "FAIL: the German help is $width columns wide"
  status=1
fi

"$prog" --bogus 2>"$dir/usage" && status=1
expect "$dir/usage" "korvalt-convert: unbekannte Option »--bogus«"
expect "$dir/usage" "Weitere Informationen erhalten Sie mit »korvalt-convert --help«."

mkdir "$dir/one" "$dir/two"
"$sox" -n -r 44100 -b 16 -c 1 "$dir/one/kick.wav" trim 0 0.01
"$sox" -n -r 48000 -b 16 -c 2 "$dir/two/pad.wav" trim 0 0.01
"$sox" -n -r 22050 -b 8 -c 1 "$dir/two/snare.wav" trim 0 0.01
"$prog" "$dir/one" >"$dir/one.out" 2>"$dir/one.err"
expect "$dir/one.out" "kick.wav => kick.aif  [16 Bit, Mono, 44100 Hz]"
expect "$dir/one.err" "Fertig – 1 Datei verarbeitet."
"$prog" "$dir/two" >"$dir/two.out" 2>"$dir/two.err"
expect "$dir/two.out" "pad.wav => pad.aif  [16 Bit, Stereo, 48000 Hz]"
expect "$dir/two.err" "Fertig – 2 Dateien verarbeitet."

# A failure counted in the closing line; in JSON the same codes as in English.
mkdir "$dir/three"
cp "$dir/one/kick.wav" "$dir/three/kick.wav"
printf 'RIFF\004\000\000\000WAVE' >"$dir/three/broken.wav"
"$prog" "$dir/three" >"$dir/three.out" 2>"$dir/three.err" && status=1
expect "$dir/three.err" "✗ broken.wav: Der fmt-Chunk fehlt."
expect "$dir/three.err" "Fertig – 2 Dateien verarbeitet, 1 fehlgeschlagen."
"$prog" --json --overwrite "$dir/three" >"$dir/three.json" 2>/dev/null && status=1
expect "$dir/three.json" '    "errorCode": "missingFormat"'
expect "$dir/three.json" '    "error": "Der fmt-Chunk fehlt.",'

LANGUAGE='' "$prog" --help >"$dir/english"
expect "$dir/english" "Usage: korvalt-convert [--subfolder] [--overwrite] PATH..."
exit $status
