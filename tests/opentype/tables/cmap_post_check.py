"""Compares a font rewritten with re-encoded 'cmap' and 'post' tables with the
original, through fontTools: every 'cmap' subtable must map the same codes to
the same glyph indices, the glyph names must be the same, and the mappings
that quilvane decoded (one line per subtable: "platform encoding language:
code=glyph ...") must be those fontTools reads from the original. fontTools
drops codes mapped to glyph 0 from format 4 glyph arrays, so decoded entries
with glyph 0 are left out of that comparison.

Usage: cmap_post_check.py original.ttf rewritten.ttf decoded.txt
Prints "ok" and exits 0, or prints the first differences and exits 1."""

import sys

from fontTools.ttLib import TTFont


def subtables(font):
    result = {}
    for subtable in font["cmap"].tables:
        key = (subtable.platformID, subtable.platEncID, subtable.language)
        mapping = {code: font.getGlyphID(name) for code, name in subtable.cmap.items()}
        result[key] = (subtable.format, mapping)
    return result


def decoded(path):
    result = {}
    with open(path) as lines:
        for line in lines:
            key, _, entries = line.partition(":")
            mapping = {}
            for entry in entries.split():
                code, _, glyph = entry.partition("=")
                if int(glyph) != 0:
                    mapping[int(code)] = int(glyph)
            result[tuple(int(part) for part in key.split())] = mapping
    return result


def differences(expected, actual):
    codes = sorted(set(expected) | set(actual))
    return [(code, expected.get(code), actual.get(code)) for code in codes if expected.get(code) != actual.get(code)]


def main(original_path, rewritten_path, decoded_path):
    original, rewritten = TTFont(original_path), TTFont(rewritten_path)
    problems = []
    before, after = subtables(original), subtables(rewritten)
    if sorted(before) != sorted(after):
        problems.append("subtable keys %s became %s" % (sorted(before), sorted(after)))
    for key, (format, mapping) in sorted(before.items()):
        if key in after:
            if after[key][0] != format:
                problems.append("%s: format %d became %d" % (key, format, after[key][0]))
            diff = differences(mapping, after[key][1])
            if diff:
                problems.append("%s rewritten: %d codes differ, first %s" % (key, len(diff), diff[:5]))
    for key, mapping in sorted(decoded(decoded_path).items()):
        matching = [value for (platform, encoding, language), value in before.items() if
                    (platform, encoding, language & 0xFFFF) == key]
        if not matching:
            problems.append("%s decoded but not in the original" % (key,))
            continue
        diff = differences(matching[0][1], mapping)
        if diff:
            problems.append("%s decoded: %d codes differ, first %s" % (key, len(diff), diff[:5]))
    if original.getGlyphOrder() != rewritten.getGlyphOrder():
        problems.append("glyph names differ")
    print("\n".join(problems) if problems else "ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
