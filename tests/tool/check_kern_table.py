#!/usr/bin/python3
"""Checks the 'kern' table that QUILVANE_KERN_TABLE=build gave a converted font.

    check_kern_table.py INPUT PLAIN BUILT [--freetype]

INPUT is the font converted, PLAIN its conversion without the switch, BUILT
with it (full layout mode). Every pair of printable Basic Latin characters
and every pair of a new Latin composite with one of them must hold exactly
the advance change that HarfBuzz gives the first character of the pair with
only 'kern' on (on INPUT, composites decomposed), and no other pair a value;
a composite pair may be missing only when the table is full. HarfBuzz must
shape BUILT exactly as PLAIN, and ots-sanitize must accept it. A font
without GPOS kerning gets no table. With --freetype, FreeType's kerning call
must give a few kerned pairs their values. Prints a summary line; exits 1
with the differences on failure.
"""

import re
import subprocess
import sys
import tempfile
import unicodedata

from fontTools.ttLib import TTFont

# Every feature HarfBuzz turns on by default besides 'kern', off: the glyphs
# are those of the character map and only 'kern' positions them.
OTHERS_OFF = ("-abvm,-blwm,-ccmp,-locl,-mark,-mkmk,-rlig,-calt,-clig,-curs,-dist,-liga,-rclt,"
              "-rvrn,-ltra,-ltrm,-frac,-numr,-dnom")
MAX_PAIRS = (0xFFFF - 14) // 6
ASCII = [chr(c) for c in range(0x21, 0x7F)]
LATIN_RANGES = ((0x00C0, 0x024F), (0x1E00, 0x1EFF))
GLYPH = re.compile(r"(\d+)=(\d+)(?:@-?\d+,-?\d+)?\+(-?\d+)")


def shape(font, lines, features):
    """Per line, the glyphs as (cluster, advance)."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8") as text:
        text.write("\n".join(lines) + "\n")
        text.flush()
        command = ["hb-shape", "--no-glyph-names", "--text-file", text.name, font]
        if features is not None:
            command.insert(1, "--features=" + features)
        out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    shaped = [[(int(m.group(2)), int(m.group(3))) for m in GLYPH.finditer(line)] for line in out.splitlines()]
    assert len(shaped) == len(lines), "hb-shape gave %d lines for %d" % (len(shaped), len(lines))
    return shaped


def first_cluster_kerning(font, strings, others=OTHERS_OFF + ","):
    """HarfBuzz's change of the first cluster's advance by 'kern', per string."""
    on = shape(font, strings, others + "kern")
    off = shape(font, strings, others + "-kern")
    return [sum(a for c, a in x if c == 0) - sum(a for c, a in y if c == 0) for x, y in zip(on, off)]


def has_gpos_kerning(font):
    if "GPOS" not in font:
        return False
    table = font["GPOS"].table
    return table.FeatureList is not None and any(r.FeatureTag == "kern" for r in table.FeatureList.FeatureRecord)


def new_latin_composites(input_font, built_font):
    before = input_font.getBestCmap()
    after = built_font.getBestCmap()
    return [chr(c) for c in sorted(after) if c not in before
            and any(lo <= c <= hi for lo, hi in LATIN_RANGES) and unicodedata.decomposition(chr(c))
            and not unicodedata.decomposition(chr(c)).startswith("<")]


def check_freetype(path, table, cmap, failures):
    """FreeType's kerning call on the strongest Basic Latin pairs."""
    import freetype
    face = freetype.Face(path)
    glyph_of = {cmap[ord(c)]: c for c in ASCII if ord(c) in cmap}  # by glyph name
    pairs = sorted(((abs(v), l, r, v) for (l, r), v in table.items() if l in glyph_of and r in glyph_of),
                   reverse=True)[:5]
    drawn = []
    for _, left, right, value in pairs:
        # freetype-py's call takes characters and maps them itself.
        kerning = face.get_kerning(glyph_of[left], glyph_of[right], freetype.FT_KERNING_UNSCALED).x
        drawn.append("%s%s %d" % (glyph_of[left], glyph_of[right], kerning))
        if kerning != value:
            failures.append("FreeType kerns %s %s by %d, the table says %d" % (left, right, kerning, value))
    return "FreeType kerning call: " + ", ".join(drawn)


def main():
    input_path, plain_path, built_path = sys.argv[1:4]
    input_font, built_font = TTFont(input_path), TTFont(built_path)
    failures = []
    sanitize = subprocess.run(["ots-sanitize", built_path], capture_output=True, text=True)
    if sanitize.returncode != 0:
        failures.append("ots-sanitize: " + sanitize.stdout + sanitize.stderr)
    if not has_gpos_kerning(input_font) or "kern" in input_font:
        if ("kern" in built_font) != ("kern" in input_font):
            failures.append("a 'kern' table was built for a font that should keep what it had")
        print("no 'kern' table built" if "kern" not in built_font else "'kern' table kept")
        return report(failures)

    kern = built_font["kern"].kernTables
    if len(kern) != 1 or kern[0].format != 0 or kern[0].coverage != 1:
        failures.append("not one horizontal format 0 subtable")
    table = kern[0].kernTable
    cmap = built_font.getBestCmap()
    full = len(table) == MAX_PAIRS

    def value(a, b):
        return table.get((cmap[ord(a)], cmap[ord(b)]), 0)

    ascii = [c for c in ASCII if ord(c) in cmap]
    strings = [a + b for a in ascii for b in ascii]
    checked = kerned = 0
    for string, change in zip(strings, first_cluster_kerning(input_path, strings)):
        checked += 1
        kerned += change != 0
        if value(*string) != change:
            failures.append("%r: table %d, HarfBuzz %d" % (string, value(*string), change))

    composites = new_latin_composites(input_font, built_font)
    left = [(c, b) for c in composites for b in ascii]
    right = [(b, c) for c in composites for b in ascii]
    pairs = left + right
    decomposed = [unicodedata.normalize("NFD", a + b) for a, b in pairs]
    missing = 0
    # A decomposition is shaped with the font's features, as the composite
    # was: it may well become a precomposed glyph of the font's own.
    for (a, b), change in zip(pairs, first_cluster_kerning(input_path, decomposed, "")):
        checked += 1
        have = value(a, b)
        if have == 0 and change != 0 and full:
            missing += 1
        elif have != change:
            failures.append("%r: table %d, HarfBuzz %d (decomposed)" % (a + b, have, change))

    sample = strings + ["".join(p) for p in pairs]
    if shape(plain_path, sample, None) != shape(built_path, sample, None):
        failures.append("HarfBuzz shapes the output with the table differently")
    line = "%d pairs in the table; %d strings checked, %d Basic Latin pairs kerned, %d composites, %d pairs did not fit" % (
        len(table), checked, kerned, len(composites), missing)
    if "--freetype" in sys.argv:
        line += "; " + check_freetype(built_path, table, cmap, failures)
    print(line)
    return report(failures)


def report(failures):
    for failure in failures[:40]:
        print(failure)
    if len(failures) > 40:
        print("... %d more" % (len(failures) - 40))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
