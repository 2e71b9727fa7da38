#!/usr/bin/env bash
# Assembles the seed corpora of the fuzz targets in OUT/<target>/:
#   fuzz/make-seeds.sh OUT
# from the small seeds committed in fuzz/seeds/, the data files of the project
# and, when they are installed, small subsets of real fonts of Debian packages
# (hb-subset keeps their layout tables; the mappings of precomposed characters
# are removed so that the conversion has work to do) and pieces of the Debian
# data files.
#   fuzz/make-seeds.sh --committed
# remakes the font seeds committed in fuzz/seeds/fonts/: the subsets and a
# tiny font whose layout tables use every lookup type (make-layout-font.py).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seeds="$root/fuzz/seeds"
unicode_data=/usr/share/unicode/UnicodeData.txt
glyph_list=/usr/share/aglfn/glyphlist.txt
fonts=(
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/freefont/FreeSans.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
)
# Code points of each subset: a few letters with the marks that go on them,
# then whole blocks of Latin, Greek and Cyrillic.
tiny=41,43,49,61,63,66,69,C5,300-30A,323,327
latin=20-7E,A0-24F,300-36F,1E00-1EFF,FB00-FB06
greek_cyrillic=20-7E,300-36F,370-3FF,400-52F,1F00-1FFF

# subset FONT UNICODES OUTPUT: a subset without hinting and 'name', with glyph
# names and every layout feature, stripped of its precomposed mappings.
subset() {
  local subset_file
  subset_file="$(mktemp --suffix=.ttf)"
  hb-subset --unicodes="$2" --layout-features='*' --glyph-names --no-hinting --drop-tables+=name,MATH \
    --output-file="$subset_file" "$1"
  /usr/bin/python3 "$root/scripts/strip-precomposed.py" "$subset_file" "$3" "$unicode_data" >/dev/null
  rm -f "$subset_file"
}

have_font_tools() {
  command -v hb-subset >/dev/null && /usr/bin/python3 -c 'import fontTools' 2>/dev/null && [[ -f $unicode_data ]]
}

if [[ ${1:-} == --committed ]]; then
  have_font_tools || { echo "needs hb-subset, fontTools and $unicode_data" >&2; exit 1; }
  for font in "${fonts[@]}"; do subset "$font" "$tiny" "$seeds/fonts/$(basename "$font" .ttf)-tiny.ttf"; done
  # A variable font, for the variations of shaping and of designed placement,
  # with every name of its 'name' table, which holds its licence.
  variable="$(mktemp --suffix=.ttf)"
  hb-subset --unicodes="$tiny" --layout-features='*' --glyph-names --no-hinting --name-IDs='*' \
    --output-file="$variable" "$root/tests/data/fonts/Cabin-Variable.ttf"
  /usr/bin/python3 "$root/scripts/strip-precomposed.py" "$variable" "$seeds/fonts/Cabin-Variable-tiny.ttf" \
    "$unicode_data" >/dev/null
  rm -f "$variable"
  /usr/bin/python3 "$root/fuzz/make-layout-font.py" "$seeds/fonts/layout-features.ttf"
  exit 0
fi
if (($# != 1)); then
  sed -n '2,12p' "$0" >&2
  exit 2
fi
out="$1"
mkdir -p "$out"/{font_round_trip,conversion,conversion_switches,shaping,unicode_data,glyph_names,unicode_ranges}

for target in font_round_trip conversion conversion_switches shaping; do cp "$seeds"/fonts/* "$out/$target/"; done
if have_font_tools; then
  for font in "${fonts[@]}"; do
    name="$(basename "$font" .ttf)"
    subset "$font" "$latin" "$out/font_round_trip/$name-latin.ttf"
    subset "$font" "$greek_cyrillic" "$out/font_round_trip/$name-greek-cyrillic.ttf"
    for target in conversion conversion_switches shaping; do cp "$out/font_round_trip/$name"-*.ttf "$out/$target/"; done
  done
fi

cp "$seeds"/unicode_data/* "$root/fuzz/data/UnicodeData.txt" "$out/unicode_data/"
cp "$root/fuzz/data/glyphlist.txt" "$out/glyph_names/"
cp "$root/data/UnicodeRanges.txt" "$out/unicode_ranges/default.txt"
cp "$root/fuzz/data/UnicodeRanges.txt" "$out/unicode_ranges/fuzz.txt"
if [[ -f $unicode_data ]]; then
  # Latin-1 and Latin Extended-A, Greek, and the compatibility characters at
  # the end of the plane: pieces small enough to mutate quickly.
  sed -n '/^00C0;/,/^017F;/p' "$unicode_data" >"$out/unicode_data/latin.txt"
  sed -n '/^0370;/,/^03FF;/p' "$unicode_data" >"$out/unicode_data/greek.txt"
  sed -n '/^FB00;/,/^FB4F;/p' "$unicode_data" >"$out/unicode_data/presentation-forms.txt"
fi
if [[ -f $glyph_list ]]; then
  head -n 300 "$glyph_list" >"$out/glyph_names/head.txt"
  tail -n 300 "$glyph_list" >"$out/glyph_names/tail.txt"
fi
