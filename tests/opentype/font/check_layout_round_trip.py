#!/usr/bin/python3
"""Compares the layout tables of a font written with an inserted lookup
against the font as read: ots-sanitize accepts the output, fontTools decodes
its 'GSUB' and 'GPOS' whole, neither table grows by more than the allowed
share, and HarfBuzz shapes a fixed set of strings alike with both fonts: with its
default features, and the characters alone again with each feature of the
font turned on and off.

usage: check_layout_round_trip.py INPUT OUTPUT [MAX_GROWTH]

The growth counted leaves out the bytes that an empty lookup takes itself:
its lookup table and its offset, and in a table without lookups a lookup
list of its own (an empty one may share its bytes with an empty feature
list). A table of a few dozen bytes cannot take them within any share.

Prints one line per table with its sizes and one with the strings compared;
exit status 1 on the first difference found.
"""

import io
import os
import subprocess
import sys
import tempfile
import unicodedata

from fontTools.ttLib import TTFont

# Strings of a pair adjustment lookup taken at most, so that a font stays a
# few seconds.
MAX_PAIRS = 4000
# Characters shaped alone with each feature turned on and off.
MAX_TOGGLED = 1500
# The lookup table (type, flag, no subtables) and its offset; a lookup list
# of its own, with its count.
EMPTY_LOOKUP_BYTES = 6 + 2
OWN_LOOKUP_LIST_BYTES = 4
LATIN_BASES = [chr(c) for c in list(range(0x41, 0x5B)) + list(range(0x61, 0x7B)) + [0x131, 0x237]]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def table_lengths(path):
    font = TTFont(path, lazy=True)
    return {tag: font.reader.tables[tag].length for tag in ("GSUB", "GPOS") if tag in font.reader.tables}


def lookup_counts(path):
    font = TTFont(path, lazy=True)
    return {tag: len(font[tag].table.LookupList.Lookup) if font[tag].table.LookupList else 0
            for tag in ("GSUB", "GPOS") if tag in font}


def decode_whole(path):
    font = TTFont(path)
    for tag in ("GSUB", "GPOS"):
        if tag in font:
            # Writing the XML visits every lookup, subtable and record.
            font.saveXML(io.StringIO(), tables=[tag])
    return font


def pair_strings(font, to_char):
    """Glyph pairs of the font's pair adjustments (format 1), as text."""
    strings = []
    if "GPOS" not in font:
        return strings
    for lookup in font["GPOS"].table.LookupList.Lookup:
        for subtable in lookup.SubTable:
            kind = lookup.LookupType
            if kind == 9:
                kind, subtable = subtable.ExtensionLookupType, subtable.ExtSubTable
            if kind != 2 or subtable.Format != 1:
                continue
            for first, pair_set in zip(subtable.Coverage.glyphs, subtable.PairSet):
                for record in pair_set.PairValueRecord:
                    if first in to_char and record.SecondGlyph in to_char:
                        strings.append(to_char[first] + to_char[record.SecondGlyph])
                        if len(strings) >= MAX_PAIRS:
                            return strings
    return strings


def test_strings(font):
    cmap = font.getBestCmap()
    mapped = [chr(c) for c in sorted(cmap) if unicodedata.category(chr(c))[0] not in "CZ"]
    marks = [c for c in mapped if unicodedata.category(c).startswith("M")]
    to_char = {}
    for code in sorted(cmap):
        to_char.setdefault(cmap[code], chr(code))
    strings = list(mapped)
    strings += [base + mark for base in LATIN_BASES if ord(base) in cmap for mark in marks]
    strings += [a + b for a in "AVTWYLPFKkrvwyo.," for b in "AVTWYavoey.,-" if ord(a) in cmap and ord(b) in cmap]
    strings += pair_strings(font, to_char)
    return [s for s in strings if "\n" not in s and "\r" not in s and "\u2028" not in s and "\u2029" not in s]


def feature_tags(font):
    tags = set()
    for tag in ("GSUB", "GPOS"):
        if tag in font and font[tag].table.FeatureList:
            tags |= {record.FeatureTag for record in font[tag].table.FeatureList.FeatureRecord}
    return sorted(tags)


def shape(path, text_file, options):
    run = subprocess.run(["hb-shape", "--no-glyph-names", "--text-file=" + text_file] + options + [path],
                         capture_output=True, text=True)
    if run.returncode != 0:
        fail("hb-shape failed on " + path + ": " + run.stderr)
    return run.stdout.splitlines()


def compare_shaping(source, written, strings, options=()):
    """Fails at the first string that the two fonts shape differently."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8", delete=False) as text:
        text.write("\n".join(strings) + "\n")
    try:
        expected, shaped = shape(source, text.name, list(options)), shape(written, text.name, list(options))
    finally:
        os.unlink(text.name)
    if len(expected) != len(strings) or len(shaped) != len(strings):
        fail("hb-shape gave %d and %d lines for %d strings" % (len(expected), len(shaped), len(strings)))
    for string, want, got in zip(strings, expected, shaped):
        if want != got:
            fail("%r shaped %s, as read %s %s" % (string, got, want, " ".join(options)))


def main():
    source, written = sys.argv[1], sys.argv[2]
    max_growth = float(sys.argv[3]) if len(sys.argv) > 3 else 0.05
    ots = subprocess.run(["ots-sanitize", written, os.devnull], capture_output=True, text=True)
    if ots.returncode != 0:
        fail("ots-sanitize: " + ots.stdout + ots.stderr)
    font = decode_whole(written)
    before, after = table_lengths(source), table_lengths(written)
    lookups = lookup_counts(source)
    if sorted(before) != sorted(after):
        fail("tables differ: %s against %s" % (sorted(before), sorted(after)))
    for tag in sorted(before):
        allowance = EMPTY_LOOKUP_BYTES + (OWN_LOOKUP_LIST_BYTES if lookups[tag] == 0 else 0)
        growth = (after[tag] - allowance) / before[tag] - 1
        print("%s %d %d %+.2f%%" % (tag, before[tag], after[tag], 100 * growth))
        if growth > max_growth:
            fail("%s grew by %.2f%%" % (tag, 100 * growth))
    strings = test_strings(font)
    compare_shaping(source, written, strings)
    alone = [s for s in strings if len(s) == 1][:MAX_TOGGLED]
    tags = feature_tags(font)
    for tag in tags:
        for setting in "+-":
            compare_shaping(source, written, alone, ["--features=" + setting + tag])
    print("strings %d alike, and %d alone with each of %d features on and off" % (len(strings), len(alone), len(tags)))


if __name__ == "__main__":
    main()
