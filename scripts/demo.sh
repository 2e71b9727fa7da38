#!/usr/bin/env bash
# Runs quilvane's main job on an embedded default: prepares a working directory
# with the three data files and a test font, and converts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
work="$root/demo"

"$root/scripts/setup.sh" "$build"

mkdir -p "$work"
cp /usr/share/unicode/UnicodeData.txt "$work/UnicodeData.txt"
cp /usr/share/aglfn/glyphlist.txt "$work/glyphlist.txt"
cp "$root/data/UnicodeRanges.txt" "$work/UnicodeRanges.txt"
cp /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf "$work/input.ttf"

cd "$work"
"$build/quilvane" input.ttf output.ttf
echo "Output font: $work/output.ttf"
echo "(The composite pipeline is not built yet: the font is read and rewritten through the table container.)"
