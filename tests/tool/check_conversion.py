"""Checks a font that quilvane converted against the font it came from.

usage: check_conversion.py preserved <input> <output>
       check_conversion.py shaping <input> <output> <data directory>

preserved: every glyph (name, outline, metric, instructions), every mapping
and every table that quilvane does not rebuild is still there; the new glyphs
come after the original ones and each is mapped by exactly one new character;
the rebuilt tables agree with the glyphs.

shaping: the new mappings are exactly the characters the run should build
(decomposable, in a range with a script, unmapped in the input, drawable),
each named from glyphlist.txt; and each new composite's components sit where
HarfBuzz places the same glyphs when it shapes the decomposition from the
input font with the range's script and features only. Prints the agreement
count and every kind of difference it allows.

Prints one line per problem and exits with status 1 when there is any.
"""

import collections
import json
import math
import os
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "opentype", "font"))
import check_rewritten_font as rewritten  # noqa: E402

problem = rewritten.problem


def check_glyphs_kept(original, converted):
    names = original.getGlyphOrder()
    if converted.getGlyphOrder()[:len(names)] != names:
        problem("the original glyphs are not the first glyphs under their names")
        return
    glyf_in, glyf_out = original["glyf"], converted["glyf"]
    for name in names:
        before, after = glyf_in[name], glyf_out[name]
        if original["hmtx"][name] != converted["hmtx"][name]:
            problem(f"{name}: metric {original['hmtx'][name]} became {converted['hmtx'][name]}")
        if rewritten.outline_key(before) != rewritten.outline_key(after):
            problem(f"{name}: outline changed")
        if rewritten.instructions(before) != rewritten.instructions(after):
            problem(f"{name}: instructions changed")
    for name in converted.getGlyphOrder()[len(names):]:
        glyph = glyf_out[name]
        if glyph.numberOfContours == 0:
            continue
        box = (glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax)
        exact = rewritten.exact_bounds(glyph, glyf_out)
        if any(abs(a - b) > 1 for a, b in zip(box, exact)):
            problem(f"{name}: box {box} is not the outline's {exact}")
        if converted["hmtx"][name][1] != glyph.xMin:
            problem(f"{name}: left side bearing {converted['hmtx'][name][1]} is not xMin {glyph.xMin}")


def new_mappings(original, converted):
    """Code point to new glyph name; checks that the old mappings are kept and
    that every subtable maps the new characters alike."""
    written = {(t.platformID, t.platEncID, t.language): t.cmap for t in converted["cmap"].tables}
    added = {}
    for table in original["cmap"].tables:
        key = (table.platformID, table.platEncID, table.language)
        after = written.get(key)
        if after is None:
            problem(f"cmap subtable {key} is missing")
            continue
        lost = [code for code, name in table.cmap.items() if after.get(code) != name]
        if lost:
            problem(f"cmap subtable {key}: {len(lost)} mappings lost or changed, first U+{lost[0]:04X}")
        if not table.isUnicode():
            continue
        for code in after.keys() - table.cmap.keys():
            if added.setdefault(code, after[code]) != after[code]:
                problem(f"U+{code:04X} maps to {added[code]} and to {after[code]}")
    return added


def check_preserved(original, converted):
    rewritten.check_untouched_tables(original, converted)
    check_glyphs_kept(original, converted)
    added = new_mappings(original, converted)
    new_glyphs = converted.getGlyphOrder()[len(original.getGlyphOrder()):]
    mapped = collections.Counter(added.values())
    if sorted(mapped) != sorted(new_glyphs) or any(count != 1 for count in mapped.values()):
        problem(f"{len(new_glyphs)} new glyphs, {len(added)} new mappings to {len(mapped)} glyphs")
    rewritten.check_recomputed_tables(converted)
    print(f"{len(original.getGlyphOrder())} original glyphs kept, {len(added)} characters added")


# The data files, read as quilvane reads them.

def read_decompositions(path):
    """Code point to decomposition (canonical or <compat>) and name."""
    characters = {}
    with open(path, encoding="utf-8") as data:
        for line in data:
            fields = line.split(";")
            parts = fields[5].split()
            if parts and parts[0] == "<compat>":
                parts = parts[1:]
            if parts and not parts[0].startswith("<"):
                characters[int(fields[0], 16)] = ([int(part, 16) for part in parts], fields[1])
    return characters


def expand(code, characters):
    if code not in characters:
        return [code]
    return [each for part in characters[code][0] for each in expand(part, characters)]


def read_glyph_names(path):
    names = {}
    with open(path, encoding="utf-8") as data:
        for line in data:
            if line.startswith("#") or ";" not in line:
                continue
            name, codes = line.rstrip("\n").split(";")
            names.setdefault(int(codes.split()[0], 16), name)
    return names


def read_ranges(path):
    """(first, last, script, language, features) of the ranges with a script."""
    ranges = []
    with open(path, encoding="utf-8") as data:
        for line in data:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            codes, rest = line.split(maxsplit=1)
            if rest.startswith("/"):
                continue
            first, _, last = codes.partition("-")
            script, language, *features = rest.split()
            ranges.append((int(first, 16), int(last or first, 16), script, language, tuple(features)))
    return ranges


# HarfBuzz as the oracle.

def font_features(font):
    tags = set()
    for tag in ("GSUB", "GPOS"):
        if tag in font:
            tags.update(record.FeatureTag for record in font[tag].table.FeatureList.FeatureRecord)
    return {tag for tag in tags if tag.isalnum()}


def feature_setting(font, wanted):
    """Only the wanted features; the legacy 'kern' table is off as well."""
    off = sorted((font_features(font) | {"kern"}) - set(wanted))
    return ",".join([f"-{tag}" for tag in off] + [f"+{tag}" for tag in wanted])


def shape(font_path, font, script, language, features, texts):
    """HarfBuzz's glyph records for each text, one hb-shape run for all."""
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt") as text_file:
        text_file.write("".join(text + "\n" for text in texts))
        text_file.flush()
        command = ["hb-shape", "--output-format=json", "--no-glyph-names", "--direction=ltr",
                   f"--script={script}", f"--features={feature_setting(font, features)}",
                   f"--text-file={text_file.name}", font_path]
        if language != "DFLT":
            command.insert(1, f"--language=x-hbot{language}")
        lines = subprocess.run(command, check=True, capture_output=True, text=True,
                               env=dict(os.environ, LC_ALL="C")).stdout.splitlines()
    if len(lines) != len(texts):
        raise SystemExit(f"hb-shape gave {len(lines)} lines for {len(texts)} texts")
    return [json.loads(line) for line in lines]


def bearing_shift(glyph_name, font):
    glyph = font["glyf"][glyph_name]
    bounds = rewritten.exact_bounds(glyph, font["glyf"])
    return math.floor(bounds[0]) - font["hmtx"][glyph_name][1]


def harfbuzz_placement(records, font):
    """(glyph name, x, y) where HarfBuzz draws each glyph that has an outline,
    x taken back by the glyph's bearing shift as a component offset is; and the
    total advance."""
    order = font.getGlyphOrder()
    glyf = font["glyf"]
    pen, placed = 0, []
    for record in records:
        name = order[record["g"]]
        if glyf[name].numberOfContours != 0:
            placed.append((name, pen + record["dx"] - bearing_shift(name, font), record["dy"]))
        pen += record["ax"]
    return placed, pen


def composite_placement(glyph_name, font):
    """(glyph name, x, y, point-matched) for each component, the offsets of
    point-matched components resolved from the assembled outline."""
    glyf = font["glyf"]
    glyph = glyf[glyph_name]
    if glyph.numberOfContours == 0:
        return []
    if not glyph.isComposite():
        return None
    assembled, _, _ = glyph.getCoordinates(glyf)
    placed, first = [], 0
    for component in glyph.components:
        own, _, _ = glyf[component.glyphName].getCoordinates(glyf)
        x, y = assembled[first][0] - own[0][0], assembled[first][1] - own[0][1]
        placed.append((component.glyphName, x, y, hasattr(component, "firstPt")))
        first += len(own)
    return placed


def compare(code, records, original, converted, glyph_name, tally):
    expected, advance = harfbuzz_placement(records, original)
    actual = composite_placement(glyph_name, converted)
    label = f"U+{code:04X}"
    tally["composites"] += 1
    if actual is None:
        problem(f"{label}: {glyph_name} is a simple glyph")
        return
    if [name for name, *_ in expected] != [name for name, *_ in actual]:
        # HarfBuzz's own normalisation may pick other glyphs than the font's
        # lookups give; none is expected with these features, so it fails.
        problem(f"{label}: components {[a[0] for a in actual]}, HarfBuzz {[e[0] for e in expected]}")
        return
    if converted["hmtx"][glyph_name][0] != advance:
        problem(f"{label}: advance {converted['hmtx'][glyph_name][0]}, HarfBuzz {advance}")
        return
    agree = True
    for (name, hx, hy), (_, x, y, point_matched) in zip(expected, actual):
        tally["components"] += 1
        if (x, y) == (hx, hy):
            continue
        agree = False
        if point_matched:
            # Point matching lays the mark's anchor point onto the base's;
            # HarfBuzz without a ppem uses the anchors' design coordinates,
            # which the font may give differently from the points they name.
            tally["allowed: point-matched mark off its anchor coordinates"] += 1
            print(f"allowed: {label} {name} point-matched at ({x}, {y}), HarfBuzz ({hx}, {hy})")
        else:
            problem(f"{label}: {name} at ({x}, {y}), HarfBuzz at ({hx}, {hy})")
    tally["agreeing composites"] += agree


def check_shaping(input_path, original, converted, directory):
    characters = read_decompositions(os.path.join(directory, "UnicodeData.txt"))
    glyph_names = read_glyph_names(os.path.join(directory, "glyphlist.txt"))
    cmap_in = original.getBestCmap()
    added = {code: name for code, name in converted.getBestCmap().items() if code not in cmap_in}
    tally = collections.Counter()
    for first, last, script, language, features in read_ranges(os.path.join(directory, "UnicodeRanges.txt")):
        wanted = {}
        for code in range(first, last + 1):
            if code in characters and code not in cmap_in:
                decomposition = expand(code, characters)
                if all(part in cmap_in for part in decomposition):
                    wanted[code] = decomposition
        built = {code: added.pop(code) for code in list(added) if first <= code <= last}
        if built.keys() != wanted.keys():
            missing, extra = sorted(wanted.keys() - built.keys()), sorted(built.keys() - wanted.keys())
            problem(f"range {first:04X}-{last:04X}: not built {[f'{c:04X}' for c in missing[:10]]}, "
                    f"built unexpectedly {[f'{c:04X}' for c in extra[:10]]}")
            continue
        for code, glyph_name in built.items():
            expected_name = glyph_names.get(code, f"uni{code:04X}")
            # fontTools tells apart a name that an original glyph has too.
            if glyph_name.split("#")[0] != expected_name:
                problem(f"U+{code:04X}: glyph named {glyph_name}, expected {expected_name}")
        codes = sorted(built)
        shaped = shape(input_path, original, script, language, features,
                       ["".join(map(chr, wanted[code])) for code in codes])
        for code, records in zip(codes, shaped):
            compare(code, records, original, converted, built[code], tally)
    if added:
        problem(f"{len(added)} characters outside every range with a script were added, "
                f"first U+{min(added):04X}")
    print(f"{tally['agreeing composites']} of {tally['composites']} composites agree with HarfBuzz "
          f"in every one of their {tally['components']} components")
    for kind, count in sorted(tally.items()):
        if kind.startswith("allowed"):
            print(f"{kind}: {count} components")


def main():
    mode, input_path, output_path = sys.argv[1:4]
    original = TTFont(input_path)
    converted = TTFont(output_path)
    if mode == "preserved":
        check_preserved(original, converted)
    else:
        check_shaping(input_path, original, converted, sys.argv[4])
    if rewritten.problems:
        print(f"{len(rewritten.problems)} problems")
    return 1 if rewritten.problems else 0


if __name__ == "__main__":
    sys.exit(main())
