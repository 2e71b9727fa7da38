#!/usr/bin/env bash
# Times quilvane, in classic and in full layout mode, against hb-subset in
# paired rounds and against fontTools on DejaVu Sans, Noto Sans, Gentium Plus
# and Droid Sans Fallback, each with its precomposed mappings removed; then
# quilvane against hb-subset on a size sweep (a small subset of DejaVu Sans
# padded with copies of its own glyphs to 1,000 to 65,000 glyphs); prints the
# table and which targets are met; then quilvane-convert on the 22 DejaVu
# fonts, in 22 single runs against one batch run.
#   bench/run.sh [runs]        (default 5 paired rounds)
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
       /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf
       /usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf
       /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf)
# Droid Sans Fallback has no marks: quilvane only reads and writes it, and is
# to take at most half of hb-subset's time there.
declare -A wall_ratio=([DroidSansFallbackFull]=0.5)
sweep_counts=(1000 4000 16000 50000 65000)

for needed in "$unicode_data" /usr/share/aglfn/glyphlist.txt "${fonts[@]}" /usr/bin/hb-subset /usr/bin/time; do
  [[ -e $needed ]] || { echo "$needed is missing: run scripts/setup.sh first" >&2; exit 1; }
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILVANE_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null

mkdir -p "$work"
cd "$work"
cp "$unicode_data" /usr/share/aglfn/glyphlist.txt "$root/data/UnicodeRanges.txt" .
inputs=()
for font in "${fonts[@]}"; do
  name="$(basename "${font%.ttf}")"
  stripped="$name-stripped.ttf"
  /usr/bin/python3 "$root/scripts/strip-precomposed.py" "$font" "$stripped" "$unicode_data" >/dev/null
  inputs+=("$stripped${wall_ratio[$name]:+=${wall_ratio[$name]}}")
done

# The sweep starts from Basic Latin and the combining marks of DejaVu Sans
# (a few hundred glyphs, with their lookups).
hb-subset --font-file=DejaVuSans-stripped.ttf --output-file=sweep-base.ttf --unicodes=20-7E,300-36F \
  --layout-features='*' --glyph-names --notdef-outline --name-IDs='*'
sweep=()
for count in "${sweep_counts[@]}"; do
  /usr/bin/python3 "$root/bench/pad-glyphs.py" sweep-base.ttf "sweep-$count.ttf" "$count"
  sweep+=("sweep-$count.ttf")
done

/usr/bin/python3 "$root/bench/compare.py" --runs "$runs" --quilvane "$build/quilvane" "${inputs[@]}" \
  --sweep "${sweep[@]}"

# quilvane-convert installed as a package would be, on the DejaVu family
# stripped: 22 single runs in a row against one batch run with -o DIR, in
# paired rounds, and the batch held to 4 processes (-j 4) as well; the batch
# is to take at most a third of the time of the single runs on 4 or more
# processors, judged with -j 4.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
convert="$work/prefix/bin/quilvane-convert"
mkdir -p family
ls /usr/share/fonts/truetype/dejavu/*.ttf | xargs -P "$(nproc)" -I{} sh -c \
  '/usr/bin/python3 "$1" "$2" "family/$(basename "$2")" "$3" >/dev/null' _ "$root/scripts/strip-precomposed.py" {} \
  "$unicode_data"
family=(family/*.ttf)
seconds() { local TIMEFORMAT=%R; { time "$@" >/dev/null 2>&1; } 2>&1; }
singles() { for font in "${family[@]}"; do "$convert" "$font" -o single/ -q || return; done; }
ratio() { /usr/bin/python3 -c "print(f'{$1 / $2:.2f}')"; }
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
ratios=() ratios4=()
for ((round = 0; round < runs; round++)); do
  single=$(seconds singles)
  batch=$(seconds "$convert" "${family[@]}" -o batch/ -q)
  batch4=$(seconds "$convert" "${family[@]}" -o batch/ -q -j 4)
  ratios+=("$(ratio "$single" "$batch")") ratios4+=("$(ratio "$single" "$batch4")")
  echo "round $((round + 1)): ${#family[@]} single runs ${single} s, one batch ${batch} s, with -j 4 ${batch4} s"
done
median=$(median "${ratios4[@]}")
if (($(nproc) < 4)); then
  verdict="not judged: $(nproc) processors"
elif /usr/bin/python3 -c "import sys; sys.exit($median < 3)"; then
  verdict="met"
else
  verdict="MISSED"
fi
echo "quilvane-convert batch of ${#family[@]} fonts: median $(median "${ratios[@]}") times faster than single runs" \
  "on $(nproc) processors, $median times with -j 4 (target at least 3 on 4 or more processors): $verdict"
