"""Checks that designed placement in a variable font places the new composites
at the corners of the design space as it places them in a static instance there.

usage: check_designed_variations.py <quilvane> <input> <directory> [--between]

In directory (which holds the tool's data files) the input is converted in
full layout mode, with designed placement and with shaped placement. At every
corner of the design space (each axis at its minimum, default or maximum, the
default instance left out), where the masters of the usual fonts lie, both
outputs and the input are instantiated with fontTools' instancer and the
instantiated input is converted alike. Every new composite's components (glyph,
x, y) and advance in the instantiated output are compared with those of the
converted instance. Designed placement must add no difference of its own:
where shaped placement already differs (the tool measures outlines by their
curves, instances take side bearings from their points), designed placement
may differ as much, and 1 unit more. With --between, the locations halfway
between the default and each corner are checked too, with 2 units more: there
the rules run on a grid of points between the masters, a correction of up to
2 units gets no region of its own, and the moves are interpolated between the
grid's points. Prints one line per location and one per composite that fails;
exits with status 1 when any does.
"""

import argparse
import itertools
import os
import subprocess
import sys

from fontTools.misc.roundTools import otRound
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

TOLERANCE = 1
BETWEEN_TOLERANCE = 2


def convert(quilvane, directory, source, target, placement):
    environment = dict(os.environ, QUILVANE_LAYOUT="full", QUILVANE_PLACEMENT=placement)
    run = subprocess.run([quilvane, source, target], cwd=directory, env=environment, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"{source} ({placement}): status {run.returncode}\n{run.stdout}")


def corners(font):
    axes = font["fvar"].axes
    values = [sorted({axis.minValue, axis.defaultValue, axis.maxValue}) for axis in axes]
    default = [axis.defaultValue for axis in axes]
    return [dict(zip([axis.axisTag for axis in axes], combination))
            for combination in itertools.product(*values) if list(combination) != default]


def halfway(font, corner):
    return {axis.axisTag: (axis.defaultValue + corner[axis.axisTag]) / 2 for axis in font["fvar"].axes}


def placements(font):
    """Each mapped composite's components and advance, by code point."""
    found = {}
    for code, name in font.getBestCmap().items():
        glyph = font["glyf"][name]
        if glyph.isComposite():
            found[code] = ([(c.glyphName, otRound(c.x), otRound(c.y)) for c in glyph.components], font["hmtx"][name][0])
    return found


def difference(a, b):
    """The largest difference of two placements; None when their glyphs differ."""
    if a is None or b is None or [c[0] for c in a[0]] != [c[0] for c in b[0]]:
        return None
    return max([abs(a[1] - b[1])] + [max(abs(p[1] - q[1]), abs(p[2] - q[2])) for p, q in zip(a[0], b[0])])


def compare_at(quilvane, directory, location, new, name):
    """The difference of each new composite at location, by placement."""
    found = {}
    for placement in ("designed", "shaped"):
        instance = instancer.instantiateVariableFont(TTFont(os.path.join(directory, f"{placement}.ttf")), location)
        converted = os.path.join(directory, f"{name}-{placement}.ttf")
        convert(quilvane, directory, f"{name}-input.ttf", converted, placement)
        varied, static = placements(instance), placements(TTFont(converted))
        found[placement] = {code: difference(varied.get(code), static.get(code)) for code in new}
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("quilvane")
    parser.add_argument("input")
    parser.add_argument("directory")
    parser.add_argument("--between", action="store_true")
    arguments = parser.parse_args()
    quilvane, directory = arguments.quilvane, arguments.directory
    for placement in ("designed", "shaped"):
        convert(quilvane, directory, arguments.input, f"{placement}.ttf", placement)
    original = TTFont(os.path.join(directory, arguments.input))
    new = sorted(set(placements(TTFont(os.path.join(directory, "designed.ttf")))) - set(original.getBestCmap()))
    locations = [(corner, TOLERANCE) for corner in corners(original)]
    if arguments.between:
        locations += [(halfway(original, corner), BETWEEN_TOLERANCE) for corner, _ in locations]
    failed = False
    for number, (location, tolerance) in enumerate(locations):
        name = f"at{number}"
        instancer.instantiateVariableFont(TTFont(os.path.join(directory, arguments.input)), location).save(
            os.path.join(directory, f"{name}-input.ttf"))
        found = compare_at(quilvane, directory, location, new, name)
        failing, largest = 0, 0
        for code in new:
            designed, shaped = found["designed"][code], found["shaped"][code]
            allowed = (shaped or 0) + tolerance
            largest = max(largest, designed if designed is not None else 0)
            if designed is None or designed > allowed:
                failing += 1
                print(f"  U+{code:04X}: {designed} units, shaped {shaped}")
        failed |= failing > 0
        where = ", ".join(f"{tag} {value:g}" for tag, value in location.items())
        print(f"{where}: {len(new)} composites, {failing} differ by more than shaped placement and {tolerance} "
              f"unit{'s' if tolerance > 1 else ''}, largest {largest}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
