"""Checks a font that quilvane converted against the font it came from.

usage: check_conversion.py unchanged <input> <output>
       check_conversion.py preserved <input> <output>
       check_conversion.py shaping <input> <output> <data directory> <printed output>

unchanged: a run that built nothing and decoded no glyph wrote every table
as read; 'head' differs at most in checkSumAdjustment.

preserved: every glyph (name, outline, metric, instructions), every mapping
and every table that quilvane does not rebuild is still there; the new glyphs
come after the original ones and each is mapped by exactly one new character;
the rebuilt tables agree with the glyphs.

shaping: the new mappings are exactly the characters the run should build
(decomposable, in a range with a script, unmapped in the input, drawable,
and in a fixed-pitch font of its pitch: each one left out is warned of),
each under a name no other glyph has, glyphlist.txt's where free; and each
new composite's components sit where
HarfBuzz places the same glyphs when it shapes the decomposition from the
input font with the range's script and features only. Prints the agreement
count and every kind of difference it allows.

Prints one line per problem and exits with status 1 when there is any.
"""

import collections
import os
import re
import sys
import tempfile

from fontTools.ttLib import TTFont

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(here, "..", "opentype", "font"), os.path.join(here, "..", "..", "scripts")]
import check_rewritten_font as rewritten  # noqa: E402
from decompositions import expand, read_decompositions, read_ranges, shape  # noqa: E402

problem = rewritten.problem
USE_MY_METRICS = 0x0200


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


def check_unchanged(original, converted):
    tags = sorted(original.reader.keys())
    if sorted(converted.reader.keys()) != tags:
        problem(f"tables {tags} became {sorted(converted.reader.keys())}")
    for tag in tags:
        before, after = original.reader[tag], converted.reader[tag] if tag in converted.reader else b""
        if tag == "head":
            before, after = before[:8] + before[12:], after[:8] + after[12:]
        if before != after:
            problem(f"table {tag} is not byte-identical")
    converted["head"]  # decodes the table that was rewritten
    print(f"{len(tags)} tables as read")


# The data files, read as quilvane reads them.

def read_glyph_names(path):
    names = {}
    with open(path, encoding="utf-8") as data:
        for line in data:
            if line.startswith("#") or ";" not in line:
                continue
            name, codes = line.rstrip("\n").split(";")
            names.setdefault(int(codes.split()[0], 16), name)
    return names


# HarfBuzz as the oracle.

IGNORED_SUBTABLE = re.compile(r"extracting '(GSUB|GPOS)' table: Unknown lookup type (\d+) subtable format (\d+);")
EXTENSION_TYPE = {"GSUB": 7, "GPOS": 9}


def ignored_subtable_kinds(printed_output):
    """(table, lookup type, format) of the subtables the run warned it cannot read."""
    with open(printed_output, encoding="utf-8") as lines:
        return {(match[1], int(match[2]), int(match[3])) for match in map(IGNORED_SUBTABLE.search, lines) if match}


def subtable_kind(tag, lookup, subtable):
    if lookup.LookupType == EXTENSION_TYPE[tag]:
        subtable = subtable.ExtSubTable
    return getattr(subtable, "LookupType", lookup.LookupType), getattr(subtable, "Format", None)


def without_subtables(font_path, kinds, target):
    """Writes the font without the lookup subtables of the given kinds, so that
    HarfBuzz shapes with the lookups the engine applies."""
    font = TTFont(font_path)
    for tag, lookup_type, subtable_format in kinds:
        for lookup in font[tag].table.LookupList.Lookup:
            lookup.SubTable = [subtable for subtable in lookup.SubTable
                               if subtable_kind(tag, lookup, subtable) != (lookup_type, subtable_format)]
            lookup.SubTableCount = len(lookup.SubTable)
    font.save(target)


def bearing_shift(glyph_name, font):
    """How far the outline's minimum lies right of the side bearing, with the
    box the converted font holds (checked against the outline elsewhere): a
    renderer of that font draws the glyph standing alone with it, so a
    component must be shifted by the same amount to land where the glyph
    would. An exact minimum between two integers may round either way."""
    return font["glyf"][glyph_name].xMin - font["hmtx"][glyph_name][1]


def harfbuzz_placement(records, font):
    """(glyph name, x, y, record) for each glyph with an outline, x where a
    component offset puts it: HarfBuzz's pen and offset less the glyph's
    bearing shift; and the total advance."""
    order = font.getGlyphOrder()
    glyf = font["glyf"]
    pen, placed = 0, []
    for index, record in enumerate(records):
        name = order[record["g"]]
        if glyf[name].numberOfContours != 0:
            placed.append((name, pen + record["dx"] - bearing_shift(name, font), record["dy"], index))
        pen += record["ax"]
    return placed, pen


def composite_placement(glyph_name, font):
    """(glyph name, x, y, point-matched) for each component, the offsets of
    point-matched components resolved from the assembled outline; None for a
    simple glyph."""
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


def selected_lookups(font, tag, script, language, features):
    """The lookups of the table that the script, language and features select,
    in lookup list order."""
    table = font[tag].table
    for record in table.ScriptList.ScriptRecord:
        if record.ScriptTag == script:
            systems = {system.LangSysTag: system.LangSys for system in record.Script.LangSysRecord}
            system = systems.get(language, record.Script.DefaultLangSys)
            break
    else:
        return []
    if system is None:
        return []
    indices = set()
    for feature_index in system.FeatureIndex:
        feature = table.FeatureList.FeatureRecord[feature_index]
        if feature.FeatureTag in features:
            indices.update(feature.Feature.LookupListIndex)
    return [table.LookupList.Lookup[index] for index in sorted(indices)]


def mark_to_mark_shift(lookups, mark, previous):
    """Where the last mark-to-mark subtable that covers the two glyphs puts the
    mark's origin from the previous glyph's, or None."""
    shift = None
    for lookup in lookups:
        for subtable in lookup.SubTable:
            if lookup.LookupType == EXTENSION_TYPE["GPOS"]:
                subtable = subtable.ExtSubTable
            if getattr(subtable, "LookupType", lookup.LookupType) != 6:
                continue
            marks, bases = subtable.Mark1Coverage.glyphs, subtable.Mark2Coverage.glyphs
            if mark in marks and previous in bases:
                record = subtable.Mark1Array.MarkRecord[marks.index(mark)]
                base = subtable.Mark2Array.Mark2Record[bases.index(previous)].Mark2Anchor[record.Class]
                shift = (base.XCoordinate - record.MarkAnchor.XCoordinate,
                         base.YCoordinate - record.MarkAnchor.YCoordinate)
    return shift


class ShapingCheck:
    def __init__(self, input_path, original, converted, reduced_path):
        self.input_path, self.original, self.converted, self.reduced_path = \
            input_path, original, converted, reduced_path
        self.glyph_classes = original["GDEF"].table.GlyphClassDef.classDefs if "GDEF" in original else {}
        self.scripts = {tag: {record.ScriptTag for record in original[tag].table.ScriptList.ScriptRecord}
                        for tag in ("GSUB", "GPOS") if tag in original and original[tag].table.ScriptList}
        self.tally = collections.Counter()

    def run(self, script, language, features, characters):
        """Shapes the decompositions of characters (code point to decomposition
        and new glyph name) and compares."""
        codes = sorted(characters)
        texts = ["".join(map(chr, characters[code][0])) for code in codes]
        full = shape(self.input_path, self.original, script, language, features, texts)
        reduced = shape(self.reduced_path, self.original, script, language, features, texts)
        lookups = selected_lookups(self.original, "GPOS", script, language, features) \
            if "GPOS" in self.original else []
        lacked = not any(script in scripts for scripts in self.scripts.values())
        for code, full_records, records in zip(codes, full, reduced):
            if full_records != records:
                # The lookups that HarfBuzz applies beyond the engine's (for
                # example ccmp's class-based chaining context substitutions
                # that turn marks over capitals into their capital forms).
                self.tally["with the ignored subtables HarfBuzz shapes otherwise"] += 1
            self.compare(f"U+{code:04X}", records, characters[code][1], lookups, lacked)

    def compare(self, label, records, glyph_name, lookups, lacked):
        expected, advance = harfbuzz_placement(records, self.converted)
        actual = composite_placement(glyph_name, self.converted)
        self.tally["composites"] += 1
        if actual is None:
            problem(f"{label}: {glyph_name} is a simple glyph")
            return
        if [each[0] for each in expected] != [each[0] for each in actual]:
            problem(f"{label}: components {[each[0] for each in actual]}, HarfBuzz {[each[0] for each in expected]}")
            return
        difference = self.converted["hmtx"][glyph_name][0] - advance
        zeroed = self.zeroed_mark_advances(records)
        if difference and difference == sum(zeroed):
            self.tally["allowed: a mark whose advance HarfBuzz zeroes, where the font gives it one"] += len(zeroed)
        elif difference:
            problem(f"{label}: advance {self.converted['hmtx'][glyph_name][0]}, HarfBuzz {advance}")
            return
        self.check_metrics_source(label, glyph_name)
        agree = True
        for position, ((name, hx, hy, index), (_, x, y, point_matched)) in enumerate(zip(expected, actual)):
            self.tally["components"] += 1
            if (x, y) == (hx, hy):
                continue
            agree = False
            if self.attached_to_unclassified_mark(records, index, actual[:position], (x, y), lookups):
                self.tally["allowed: attached to a preceding mark that GDEF does not class as a mark"] += 1
            elif lacked:
                # The engine applies no lookups for a script the font does not
                # list; HarfBuzz falls back to the lookups of 'DFLT' or 'latn'.
                self.tally["allowed: the font lacks the script, whose lookups HarfBuzz takes from another"] += 1
            elif point_matched and abs(x - hx) <= 1 and abs(y - hy) <= 1:
                # A format 2 anchor's contour point can lie a unit beside its
                # coordinates, which HarfBuzz uses when it does not hint; the
                # side bearings the checker corrects for round as well.
                self.tally["allowed: point-matched a unit from where the anchor's coordinates put it"] += 1
            else:
                kind = "point-matched " if point_matched else ""
                problem(f"{label}: {kind}{name} at ({x}, {y}), HarfBuzz at ({hx}, {hy})")
        self.tally["agreeing composites"] += agree

    def zeroed_mark_advances(self, records):
        """The advances that the font gives marks (GDEF class 3) and HarfBuzz
        takes away after positioning, as it does for every mark."""
        order, hmtx = self.original.getGlyphOrder(), self.original["hmtx"]
        names = [order[record["g"]] for record in records if record["ax"] == 0]
        return [hmtx[name][0] for name in names if self.glyph_classes.get(name) == 3 and hmtx[name][0]]

    def check_metrics_source(self, label, glyph_name):
        """A component that lends the composite its metrics must have the
        composite's advance and sit unshifted, or renderers that follow the
        flag would move or widen the glyph."""
        hmtx = self.converted["hmtx"]
        lenders = [component for component in self.converted["glyf"][glyph_name].components
                   if component.flags & USE_MY_METRICS]
        for component in lenders:
            name = component.glyphName
            shifted = not hasattr(component, "x") or component.x != -bearing_shift(name, self.converted)
            if hmtx[name][0] != hmtx[glyph_name][0] or shifted or component.y != 0:
                problem(f"{label}: {name} lends its metrics but has another advance or is shifted")
        if len(lenders) > 1:
            problem(f"{label}: {len(lenders)} components lend their metrics")

    def attached_to_unclassified_mark(self, records, index, before, position, lookups):
        """Mark-to-mark attachment takes the preceding glyph whatever its
        class; HarfBuzz takes it only when GDEF classes it as a mark (3) and
        otherwise leaves the mark unattached. Holds when the component is such
        a mark and sits exactly where the mark-to-mark anchors put it on the
        preceding component."""
        if index == 0 or not before or records[index]["dx"] or records[index]["dy"]:
            return False
        order = self.original.getGlyphOrder()
        mark, previous = order[records[index]["g"]], order[records[index - 1]["g"]]
        if self.glyph_classes.get(previous) == 3 or before[-1][0] != previous:
            return False
        shift = mark_to_mark_shift(lookups, mark, previous)
        if shift is None:
            return False
        _, px, py, _ = before[-1]
        origin = px + bearing_shift(previous, self.converted)
        return position == (origin + shift[0] - bearing_shift(mark, self.converted), py + shift[1])

    def report(self):
        print(f"{self.tally['agreeing composites']} of {self.tally['composites']} composites agree with HarfBuzz "
              f"in every one of their {self.tally['components']} components")
        for kind, count in sorted(self.tally.items()):
            if kind.startswith("allowed"):
                print(f"{kind}: {count} components")
        count = self.tally["with the ignored subtables HarfBuzz shapes otherwise"]
        print(f"compared with HarfBuzz on the font without the lookup subtables the engine ignores; "
              f"with them HarfBuzz shapes {count} decompositions otherwise")


def characters_to_build(characters, cmap_in, first, last):
    """The decomposable characters of a range that the input does not map but
    can draw, with their expanded decompositions. Ranges are taken one by one,
    which is the tool's forward-only cursor as long as they ascend."""
    wanted = {}
    for code in range(first, last + 1):
        if code in characters and code not in cmap_in:
            decomposition = expand(code, characters)
            if all(part in cmap_in for part in decomposition):
                wanted[code] = decomposition
    return wanted


def plain_name(code):
    return f"uni{code:04X}" if code <= 0xFFFF else f"u{code:05X}"


def free_name(code, glyph_names, taken):
    """The name the tool gives the new glyph of code when the font has the
    names taken: the list's where free, else uniXXXX (uXXXXX) where free, else
    that with the first free suffix .1, .2, ..."""
    listed = glyph_names.get(code, f"uni{code:04X}" if code <= 0xFFFF else f"uni{code:08X}")
    if listed not in taken:
        return listed
    name, suffix = plain_name(code), 0
    while name in taken:
        suffix += 1
        name = f"{plain_name(code)}.{suffix}"
    return name


def post_names(font):
    """The names 'post' gives the glyphs, none for a table without names;
    unlike the glyph order, without fontTools' marks on repeated names."""
    post = font["post"]
    return set() if post.formatType == 3.0 else {name.split("#")[0] for name in font.getGlyphOrder()}


LEFT_OUT = re.compile(r"building U\+([0-9A-F]+) [^:]*: Composite advance (\d+) differs from the fixed pitch (\d+); "
                      r"This character will be left out\.$")


def fixed_pitch(font):
    """The advance most glyphs with an advance share, in a font whose 'post'
    declares a fixed pitch; None otherwise."""
    if not font["post"].isFixedPitch:
        return None
    advances = collections.Counter(advance for advance, _ in font["hmtx"].metrics.values() if advance)
    return min(advances, key=lambda advance: (-advances[advance], advance))


def left_out(printed_output, pitch):
    """The characters the run left out for their advance, each checked against
    the font's pitch."""
    with open(printed_output, encoding="utf-8") as lines:
        matches = [match for match in map(LEFT_OUT.search, lines) if match]
    for match in matches:
        if pitch is None or int(match[3]) != pitch or int(match[2]) in (pitch, 0):
            problem(f"U+{match[1]}: left out with advance {match[2]} for pitch {match[3]}, the font's {pitch}")
    return {int(match[1], 16) for match in matches}


def check_shaping(input_path, original, converted, directory, printed_output):
    characters = read_decompositions(os.path.join(directory, "UnicodeData.txt"))
    glyph_names = read_glyph_names(os.path.join(directory, "glyphlist.txt"))
    cmap_in = original.getBestCmap()
    added = {code: name for code, name in converted.getBestCmap().items() if code not in cmap_in}
    ignored = ignored_subtable_kinds(printed_output)
    pitch = fixed_pitch(original)
    refused = left_out(printed_output, pitch)
    taken = post_names(original)
    print(f"lookup subtables the engine ignores: {sorted(ignored) or 'none'}")
    if pitch is not None:
        print(f"fixed pitch {pitch}: {len(refused)} characters left out for their advance")
    with tempfile.TemporaryDirectory() as work:
        reduced_path = os.path.join(work, "reduced.ttf")
        without_subtables(input_path, ignored, reduced_path)
        check = ShapingCheck(input_path, original, converted, reduced_path)
        for first, last, script, language, features in read_ranges(os.path.join(directory, "UnicodeRanges.txt")):
            wanted = characters_to_build(characters, cmap_in, first, last)
            wanted = {code: decomposition for code, decomposition in wanted.items() if code not in refused}
            built = {code: added.pop(code) for code in list(added) if first <= code <= last}
            if built.keys() != wanted.keys():
                missing, extra = sorted(wanted.keys() - built.keys()), sorted(built.keys() - wanted.keys())
                problem(f"range {first:04X}-{last:04X}: not built {[f'{c:04X}' for c in missing[:10]]}, "
                        f"built unexpectedly {[f'{c:04X}' for c in extra[:10]]}")
                continue
            for code, glyph_name in sorted(built.items()):
                expected_name = free_name(code, glyph_names, taken)
                taken.add(expected_name)
                if glyph_name != expected_name:
                    problem(f"U+{code:04X}: glyph named {glyph_name}, expected {expected_name}")
                advance = converted["hmtx"][glyph_name][0]
                if pitch is not None and advance not in (pitch, 0):
                    problem(f"U+{code:04X}: advance {advance} in a font of fixed pitch {pitch}")
            check.run(script, language, features, {code: (wanted[code], built[code]) for code in built})
    if added:
        problem(f"{len(added)} characters outside every range with a script were added, first U+{min(added):04X}")
    check.report()


def main():
    mode, input_path, output_path = sys.argv[1:4]
    original = TTFont(input_path)
    converted = TTFont(output_path)
    if mode == "unchanged":
        check_unchanged(original, converted)
    elif mode == "preserved":
        check_preserved(original, converted)
    else:
        check_shaping(input_path, original, converted, sys.argv[4], sys.argv[5])
    if rewritten.problems:
        print(f"{len(rewritten.problems)} problems")
    return 1 if rewritten.problems else 0


if __name__ == "__main__":
    sys.exit(main())
