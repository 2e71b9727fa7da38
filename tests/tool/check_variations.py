"""Checks that the new composites of a variable font place their components
where HarfBuzz shapes their decompositions at every instance.

usage: check_variations.py <input> <output> <data directory> [--random N] [--seed S] [--extremes]

At the default instance, at each axis's minimum and maximum (the others at
their defaults), with --extremes at every combination of the axes' extremes,
and at N random locations (a fixed seed), the output is instantiated with
fontTools' instancer and every new composite's components and advance are
compared with `hb-shape --variations` of its decomposition in the input, with
the script, language system and features of its range. Prints one line per
location (the composites compared, how many differ by more than 1 unit, the
largest difference) and one line per composite that does; exits with status 1
when any does. A composite that differs from HarfBuzz at the default instance
already (its glyphs or their places: shaping, not variation) is counted apart.
quilvane keeps the advance that the font gives a mark and HarfBuzz zeroes, so
that advance counts to HarfBuzz's.
"""

import argparse
import itertools
import os
import random
import sys

from fontTools.misc.roundTools import otRound
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [here, os.path.join(here, "..", "..", "scripts")]
from check_conversion import characters_to_build, composite_placement, harfbuzz_placement  # noqa: E402
from decompositions import read_decompositions, read_ranges, shape  # noqa: E402

TOLERANCE = 1


def locations(font, random_count, seed, extremes):
    axes = font["fvar"].axes
    default = {axis.axisTag: axis.defaultValue for axis in axes}
    found = [dict(default)]
    for axis in axes:
        for value in (axis.minValue, axis.maxValue):
            found.append(dict(default, **{axis.axisTag: value}))
    if extremes:
        for values in itertools.product(*[(axis.minValue, axis.maxValue) for axis in axes]):
            found.append(dict(zip(default, values)))
    chance = random.Random(seed)
    for _ in range(random_count):
        found.append({axis.axisTag: round(chance.uniform(axis.minValue, axis.maxValue), 2) for axis in axes})
    unique = []
    for location in found:
        if location not in unique:
            unique.append(location)
    return unique


def new_characters(original, converted, directory):
    characters = read_decompositions(os.path.join(directory, "UnicodeData.txt"))
    cmap_in, cmap_out = original.getBestCmap(), converted.getBestCmap()
    groups = []
    for first, last, script, language, features in read_ranges(os.path.join(directory, "UnicodeRanges.txt")):
        wanted = {code: parts for code, parts in characters_to_build(characters, cmap_in, first, last).items()
                  if code in cmap_out}
        if wanted:
            groups.append((script, language, features, wanted))
    return groups


def figures(records, glyph_name, instance):
    """HarfBuzz's and the composite's figures (advance, then each component's
    x and y) in the same order, or None when their glyphs differ."""
    placed, advance = harfbuzz_placement(records, instance)
    components = composite_placement(glyph_name, instance) or []
    if [name for name, *_ in placed] != [name for name, *_ in components]:
        return None
    # quilvane keeps the advance that the font gives a mark and HarfBuzz zeroes.
    order = instance.getGlyphOrder()
    advance += sum(instance["hmtx"][order[record["g"]]][0] for record in records if record["ax"] == 0)
    expected, found = [advance], [instance["hmtx"][glyph_name][0]]
    # The instance as saved holds whole units.
    for (_, x, y, _), (_, cx, cy, _) in zip(placed, components):
        expected += [x, y]
        found += [otRound(cx), otRound(cy)]
    return expected, found


def check(input_path, output_path, directory, random_count, seed, extremes):
    """Composites that differ from HarfBuzz at the default instance already
    (shaped otherwise there) are counted apart; the others must agree at every
    instance."""
    original, converted = TTFont(input_path), TTFont(output_path)
    groups = new_characters(original, converted, directory)
    failed = False
    at_default = None
    for location in locations(original, random_count, seed, extremes):
        instance = instancer.instantiateVariableFont(TTFont(output_path), location)
        here = {}
        for script, language, features, wanted in groups:
            codes = sorted(wanted)
            texts = ["".join(map(chr, wanted[code])) for code in codes]
            shaped = shape(input_path, original, script, language, features, texts, location)
            for code, records in zip(codes, shaped):
                here[code] = figures(records, converted.getBestCmap()[code], instance)
        if at_default is None:
            at_default = here
        compared, differing, largest, offset = 0, 0, 0, 0
        for code, result in sorted(here.items()):
            base = at_default[code]
            if base is None or base[0] != base[1]:
                continue
            compared += 1
            if result is None:
                differing += 1
                print(f"  U+{code:04X}: other glyphs than at the default instance")
                continue
            worst = max(abs(e - f) for e, f in zip(*result))
            offset += worst > 0
            largest = max(largest, worst)
            if worst > TOLERANCE:
                differing += 1
                print(f"  U+{code:04X}: {worst} units")
        failed |= differing > 0
        where = ", ".join(f"{tag} {value:g}" for tag, value in location.items())
        apart = sum(1 for result in at_default.values() if result is None or result[0] != result[1])
        print(f"{where}: {compared} composites, {differing} differ by more than {TOLERANCE} unit, {offset} differ at all, "
              f"largest {largest}; {apart} apart (shaped otherwise at the default instance)")
    return failed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("directory")
    parser.add_argument("--random", type=int, default=20)
    parser.add_argument("--seed", type=int, default=33)
    parser.add_argument("--extremes", action="store_true")
    arguments = parser.parse_args()
    failed = check(arguments.input, arguments.output, arguments.directory, arguments.random, arguments.seed,
                   arguments.extremes)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
