#!/usr/bin/env bash
# Times quilvane against hb-subset and fontTools on DejaVu Sans and Droid Sans
# Fallback, each with its precomposed mappings removed, and prints the table.
#   bench/run.sh [runs]        (default 5 runs of every command)
# Builds quilvane in Release in build-release/ and works in
# build-release/bench-work/, which holds the inputs, the data files and the
# outputs of the last run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-5}"
build="$root/build-release"
work="$build/bench-work"
unicode_data=/usr/share/unicode/UnicodeData.txt
fonts=(/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
       /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf)

for needed in "$unicode_data" /usr/share/aglfn/glyphlist.txt "${fonts[@]}" /usr/bin/hb-subset /usr/bin/time; do
  [[ -e $needed ]] || { echo "$needed is missing: run scripts/setup.sh first" >&2; exit 1; }
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILVANE_TESTS=OFF >/dev/null
cmake --build "$build" --target quilvane >/dev/null

mkdir -p "$work"
cd "$work"
cp "$unicode_data" /usr/share/aglfn/glyphlist.txt "$root/data/UnicodeRanges.txt" .
inputs=()
for font in "${fonts[@]}"; do
  stripped="$(basename "${font%.ttf}")-stripped.ttf"
  /usr/bin/python3 "$root/scripts/strip-precomposed.py" "$font" "$stripped" "$unicode_data" >/dev/null
  inputs+=("$stripped")
done

/usr/bin/python3 "$root/bench/compare.py" --runs "$runs" --quilvane "$build/quilvane" "${inputs[@]}"
