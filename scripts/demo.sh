#!/usr/bin/env bash
# Runs quilvane's main job on an embedded default: Liberation Sans with the
# mappings of its precomposed characters removed, converted with the Debian
# data files and the default ranges. Checks the result with ots-sanitize and
# draws a proof sheet of every character added. The layout mode comes from
# QUILVANE_LAYOUT, as for quilvane itself (QUILVANE_LAYOUT=full bash
# scripts/demo.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
work="$root/demo"
font=/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf

"$root/scripts/setup.sh" "$build"

mkdir -p "$work"
cp /usr/share/unicode/UnicodeData.txt /usr/share/aglfn/glyphlist.txt "$root/data/UnicodeRanges.txt" "$work/"
/usr/bin/python3 "$root/scripts/strip-precomposed.py" "$font" "$work/input.ttf" "$work/UnicodeData.txt"

cd "$work"
echo "Layout mode: ${QUILVANE_LAYOUT:-classic}"
"$build/quilvane" input.ttf output.ttf
ots-sanitize output.ttf "$work/output-sanitized.ttf" >/dev/null
echo "ots-sanitize accepts output.ttf"
/usr/bin/python3 "$root/scripts/proof-sheet.py" input.ttf output.ttf proof-sheet.png >proof-sheet.txt
head -n 1 proof-sheet.txt
echo "Output font: $work/output.ttf"
echo "Proof sheet: $work/proof-sheet.png (red: the new composite glyphs; blue: their decompositions shaped by HarfBuzz from the input; black where the two coincide), the characters that differ listed in $work/proof-sheet.txt"
