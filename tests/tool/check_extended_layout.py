#!/usr/bin/python3
"""Compares HarfBuzz's shaping of a font written with QUILVANE_LAYOUT_TABLES=extend
(text composed) against its shaping of the font as read (text decomposed).

usage: check_extended_layout.py INPUT OUTPUT [--limit N] [--min-agree F] [--min-agree-unnamed F]

For each new character with a canonical decomposition, strings of four
categories:
  alone     the character alone;
  left      each kerning partner of its base (the first character of the
            decomposition) before it;
  right     the character, then each kerning partner of its base;
  marks     the character, then each combining mark that the font attaches
            to its base (mark-to-base);
  features  the character alone with each feature of the font turned on that
            changes the shaping of its decomposition.
The output is shaped with the text composed (NFC, as text is usually kept),
the input with the same text decomposed (NFD): canonically equivalent text
on both sides. A character followed by a mark of lower combining class than
one of its own composes into another character or not at all, as HarfBuzz
would normalise it. Glyphs and positions
are compared, not clusters (the two texts differ in length). Strings whose
glyphs differ only in order, each drawn at the same place (marks that
HarfBuzz recomposes onto the new character and that therefore follow the
decomposition's own marks), count as drawn alike: the shares count them.

A difference has a named reason when
  base glyph in the sequence  the input shapes the decomposition into glyphs
                    of which one after the first is not a mark in 'GDEF' (the
                    horn of Ơ and Ư, marks that a font classes as base glyphs,
                    a small-capital accent): HarfBuzz attaches later marks to
                    the first glyph of a multiple substitution, passing over
                    the others, where the input attaches them to that glyph;
  lower-class mark  the further mark has a lower combining class than a mark
                    of the decomposition, so that decomposed text puts it
                    before that mark, and HarfBuzz composes the text so that
                    it comes after.
Every other difference counts against --min-agree-unnamed, every difference
against --min-agree, in every category; each category's share must reach both.

Also checks that the output passes ots-sanitize, that fontTools decodes its
'GSUB' and 'GDEF' whole, and that strings which hold no new character (from
check_layout_round_trip.py) shape exactly as with the input.

Prints one line per category with its counts and one per reason; exit status 1
when a share is missed or a check fails.
"""

import argparse
import collections
import io
import os
import subprocess
import sys
import tempfile
import unicodedata

from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "opentype", "font"))
import check_layout_round_trip as round_trip  # noqa: E402

CATEGORIES = ("alone", "left", "right", "marks", "features")


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def canonical(character):
    decomposition = unicodedata.decomposition(character)
    return decomposition != "" and not decomposition.startswith("<")


def new_characters(source, written):
    """The new characters of canonical decompositions that the input can draw."""
    before, after = source.getBestCmap(), written.getBestCmap()
    drawn = [chr(c) for c in sorted(set(after) - set(before)) if canonical(chr(c))]
    return [c for c in drawn if all(ord(part) in before for part in decomposed(c))]


def lookups_of_type(font, tag, kind):
    if tag not in font or not font[tag].table.LookupList:
        return
    for lookup in font[tag].table.LookupList.Lookup:
        for subtable in lookup.SubTable:
            if lookup.LookupType == 9:
                if subtable.ExtensionLookupType == kind:
                    yield subtable.ExtSubTable
            elif lookup.LookupType == kind:
                yield subtable


def nonzero(record):
    return record is not None and any(getattr(record, name, 0) for name in ("XAdvance", "XPlacement"))


def kerning_partners(font, glyph):
    """Glyphs that a pair adjustment moves before (left) and after (right) glyph."""
    left, right = set(), set()
    for subtable in lookups_of_type(font, "GPOS", 2):
        covered = subtable.Coverage.glyphs
        if subtable.Format == 1:
            for first, pair_set in zip(covered, subtable.PairSet):
                for record in pair_set.PairValueRecord:
                    if not (nonzero(record.Value1) or nonzero(record.Value2)):
                        continue
                    if first == glyph:
                        right.add(record.SecondGlyph)
                    if record.SecondGlyph == glyph:
                        left.add(first)
        elif subtable.Format == 2:
            classes1, classes2 = subtable.ClassDef1.classDefs, subtable.ClassDef2.classDefs
            records = subtable.Class1Record

            def moves(class1, class2):
                record = records[class1].Class2Record[class2]
                return nonzero(record.Value1) or nonzero(record.Value2)

            if glyph in covered:
                mine = classes1.get(glyph, 0)
                right |= {g for g, k in classes2.items() if k != 0 and moves(mine, k)}
            theirs = classes2.get(glyph, 0)
            if theirs != 0:
                left |= {g for g in covered if moves(classes1.get(g, 0), theirs)}
    return left, right


def attached_marks(font, glyph):
    marks = set()
    for subtable in lookups_of_type(font, "GPOS", 4):
        bases = subtable.BaseCoverage.glyphs
        if glyph not in bases:
            continue
        anchors = subtable.BaseArray.BaseRecord[bases.index(glyph)].BaseAnchor
        for mark, record in zip(subtable.MarkCoverage.glyphs, subtable.MarkArray.MarkRecord):
            if anchors[record.Class] is not None:
                marks.add(mark)
    return marks


def shape(path, strings, options=()):
    """HarfBuzz's glyphs and positions for each string."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8", delete=False) as text:
        text.write("\n".join(strings) + "\n")
    try:
        run = subprocess.run(["hb-shape", "--no-glyph-names", "--no-clusters", "--text-file=" + text.name]
                             + list(options) + [path], capture_output=True, text=True)
    finally:
        os.unlink(text.name)
    if run.returncode != 0:
        fail("hb-shape failed on " + path + ": " + run.stderr)
    lines = run.stdout.splitlines()
    if len(lines) != len(strings):
        fail("hb-shape gave %d lines for %d strings" % (len(lines), len(strings)))
    return lines


def decomposed(text):
    return unicodedata.normalize("NFD", text)


def composed(text):
    return unicodedata.normalize("NFC", text)


class Reasons:
    """Why a string shapes differently, where a known reason explains it."""

    def __init__(self, source, source_path):
        self.path = source_path
        classes = source["GDEF"].table.GlyphClassDef if "GDEF" in source else None
        order = source.getGlyphOrder()
        self.classes = {order.index(g): c for g, c in classes.classDefs.items()} if classes else {}
        self.spaced = {}

    def explain(self, category, strings, options=()):
        """The reason of each string, None where no known reason applies."""
        composites = [s[-2] if category == "marks" else s[-1] if category == "left" else s[0] for s in strings]
        self.learn(composites, options)
        return [self.reason(category, s, c, options) for s, c in zip(strings, composites)]

    def learn(self, composites, options):
        wanted = sorted({c for c in composites if (c, options) not in self.spaced})
        for composite, line in zip(wanted, shape(self.path, [decomposed(c) for c in wanted], options) if wanted else []):
            glyphs = [int(item.split("+")[0].split("@")[0]) for item in line.strip("[]").split("|")]
            self.spaced[(composite, options)] = any(self.classes.get(g, 0) != 3 for g in glyphs[1:])

    def reason(self, category, text, composite, options):
        # HarfBuzz attaches a mark to the first glyph of a multiple
        # substitution, passing over the sequence's other glyphs that are not
        # marks; the input attaches it to such a glyph (the horn, or a mark
        # that the font classes as a base glyph) or to nothing.
        if self.spaced[(composite, options)]:
            return "base glyph in the sequence"
        if category == "marks":
            mark = text[-1]
            own = [unicodedata.combining(c) for c in decomposed(composite)[1:]]
            if any(unicodedata.combining(mark) < value for value in own):
                return "lower-class mark"
        return None


class Strings:
    """The strings of each category, with the characters of the input's map."""

    def __init__(self, source, characters, limit):
        self.source = source
        self.cmap = source.getBestCmap()
        self.characters = {}
        for code in sorted(self.cmap):
            self.characters.setdefault(self.cmap[code], chr(code))
        self.limit = limit
        self.by_category = {category: [] for category in CATEGORIES}
        for character in characters:
            self.add(character)

    def text_of(self, glyphs, marks):
        chosen = [self.characters[g] for g in sorted(glyphs) if g in self.characters]
        wanted = ("M",) if marks else ("L", "N", "P", "S")
        return [c for c in chosen if unicodedata.category(c)[0] in wanted]

    def put(self, category, strings):
        room = self.limit - len(self.by_category[category]) if self.limit else len(strings)
        self.by_category[category] += strings[:max(room, 0)]

    def add(self, character):
        base = self.cmap.get(ord(decomposed(character)[0]))
        self.put("alone", [character])
        if base is None:
            return
        left, right = kerning_partners(self.source, base)
        self.put("left", [partner + character for partner in self.text_of(left, False)])
        self.put("right", [character + partner for partner in self.text_of(right, False)])
        self.put("marks", [character + mark for mark in self.text_of(attached_marks(self.source, base), True)])


def changing_features(source_path, tags, characters):
    """(feature, character) for each feature that changes a decomposition."""
    texts = [decomposed(c) for c in characters]
    plain = shape(source_path, texts)
    pairs = []
    for tag in tags:
        for character, without, with_it in zip(characters, plain, shape(source_path, texts, ["--features=+" + tag])):
            if without != with_it:
                pairs.append((tag, character))
    return pairs


def placed(line):
    """The glyphs where they are drawn, in drawing order, and the advance."""
    glyphs, pen = [], 0
    for item in line.strip("[]").split("|"):
        glyph, _, advance = item.partition("+")
        glyph, _, offset = glyph.partition("@")
        x, _, y = offset.partition(",") if offset else ("0", "", "0")
        glyphs.append((glyph, pen + int(x), int(y)))
        pen += int(advance.split(",")[0])
    return glyphs, pen


def drawn_alike(want, got):
    """The same glyphs at the same places, drawn in another order."""
    (wanted, wanted_advance), (gotten, gotten_advance) = placed(want), placed(got)
    return wanted_advance == gotten_advance and sorted(wanted) == sorted(gotten)


def compare(source_path, written_path, strings, options=()):
    """(strings alike, strings drawn alike in another order, differing strings)."""
    if not strings:
        return 0, 0, []
    options = tuple(options)
    expected = shape(source_path, [decomposed(s) for s in strings], options)
    shaped = shape(written_path, [composed(s) for s in strings], options)
    unlike = [(s, want, got) for s, want, got in zip(strings, expected, shaped) if want != got]
    reordered = sum(1 for _, want, got in unlike if drawn_alike(want, got))
    differing = [s for s, want, got in unlike if not drawn_alike(want, got)]
    return len(strings) - len(unlike), reordered, differing


def check_tables(written_path):
    ots = subprocess.run(["ots-sanitize", written_path, os.devnull], capture_output=True, text=True)
    if ots.returncode != 0:
        fail("ots-sanitize: " + ots.stdout + ots.stderr)
    font = TTFont(written_path)
    tags = [tag for tag in ("GSUB", "GDEF") if tag in font]
    font.saveXML(io.StringIO(), tables=tags)
    return font


def check_unchanged(source_path, written_path, source, written):
    added = set(written.getBestCmap()) - set(source.getBestCmap())
    strings = [s for s in round_trip.test_strings(source) if not any(ord(c) in added for c in s)]
    round_trip.compare_shaping(source_path, written_path, strings)
    return len(strings)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--limit", type=int, default=0, help="strings per category at most (0: all)")
    parser.add_argument("--min-agree", type=float, default=0.95)
    parser.add_argument("--min-agree-unnamed", type=float, default=0.99)
    options = parser.parse_args()
    written = check_tables(options.output)
    source = TTFont(options.input)
    characters = new_characters(source, written)
    strings = Strings(source, characters, options.limit)
    reasons = Reasons(source, options.input)
    results = {}
    for category in CATEGORIES[:-1]:
        agreeing, reordered, differing = compare(options.input, options.output, strings.by_category[category])
        results[category] = (agreeing, reordered, list(zip(differing, reasons.explain(category, differing))))
    tags = round_trip.feature_tags(source)
    features = changing_features(options.input, tags, strings.by_category["alone"])
    if options.limit:
        features = features[:options.limit]
    agreeing, reordering, differing = 0, 0, []
    for tag in sorted({tag for tag, _ in features}):
        feature = ("--features=+" + tag,)
        alike, reordered, unlike = compare(options.input, options.output, [c for t, c in features if t == tag], feature)
        agreeing += alike
        reordering += reordered
        differing += [("%s +%s" % (c, tag), why) for c, why in zip(unlike, reasons.explain("alone", unlike, feature))]
    results["features"] = (agreeing, reordering, differing)
    unchanged = check_unchanged(options.input, options.output, source, written)
    print("unchanged: %d strings without a new character alike" % unchanged)
    missed = []
    for category in CATEGORIES:
        agreeing, reordered, differing = results[category]
        total = agreeing + reordered + len(differing)
        counts = collections.Counter(why for _, why in differing)
        unnamed = counts.pop(None, 0)
        print("%s: %d/%d alike, %d drawn alike in another order" % (category, agreeing, total, reordered)
              + "".join(", %s %d" % (name, count) for name, count in sorted(counts.items()))
              + (", unnamed %d" % unnamed if unnamed else ""))
        for string in [s for s, why in differing if why is None][:5]:
            text, _, feature = string.partition(" ")
            print("  unnamed: %s %s" % (" ".join("U+%04X" % ord(c) for c in text), feature))
        if total and ((agreeing + reordered) / total < options.min_agree or (total - unnamed) / total < options.min_agree_unnamed):
            missed.append(category)
    if missed:
        fail("too few strings alike in " + ", ".join(missed))


if __name__ == "__main__":
    main()
