"""Checks a font that quilvane's font object read, cut into glyphs and wrote
again against the font it came from. Prints one line per difference and exits
with status 1 when there is any.

usage: check_rewritten_font.py <original> <rewritten>
"""

import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph

# Tables the font object decodes and writes anew; every other table must come
# out byte for byte.
REBUILT = {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "post", "cmap"}
# Component flags that survive a rewrite: ROUND_XY_TO_GRID, USE_MY_METRICS,
# OVERLAP_COMPOUND, SCALED_COMPONENT_OFFSET, UNSCALED_COMPONENT_OFFSET.
KEPT_COMPONENT_FLAGS = 0x1E04

problems = []


def problem(text):
    if len(problems) < 50:
        print(text)
    problems.append(text)


def instructions(glyph):
    return glyph.program.getBytecode() if hasattr(glyph, "program") else b""


def component_key(component):
    placement = (component.x, component.y) if hasattr(component, "x") else (component.firstPt, component.secondPt)
    transform = [list(row) for row in getattr(component, "transform", [[1, 0], [0, 1]])]
    return (component.glyphName, placement, transform, component.flags & KEPT_COMPONENT_FLAGS)


def outline_key(glyph):
    if glyph.isComposite():
        return ("composite", [component_key(c) for c in glyph.components])
    if glyph.numberOfContours == 0:
        return ("empty",)
    return ("simple", list(glyph.coordinates), list(glyph.endPtsOfContours), [flag & 1 for flag in glyph.flags])


def exact_bounds(glyph, glyf):
    """The box of the curves, drawn where the points are: a glyph set would
    move every outline so that its xMin lands on its side bearing, and an
    exact xMin need not be the side bearing."""
    coordinates, end_points, flags = glyph.getCoordinates(glyf)
    flat = Glyph()
    flat.numberOfContours = len(end_points)
    flat.coordinates, flat.endPtsOfContours, flat.flags = coordinates, end_points, flags
    pen = BoundsPen(None)
    flat.draw(pen, glyf)
    return pen.bounds


def check_glyphs(original, rewritten):
    names = original.getGlyphOrder()
    if rewritten.getGlyphOrder() != names:
        problem("glyph order or names differ")
        return
    glyf_in, glyf_out = original["glyf"], rewritten["glyf"]
    for name in names:
        before, after = glyf_in[name], glyf_out[name]
        if original["hmtx"][name] != rewritten["hmtx"][name]:
            problem(f"{name}: metric {original['hmtx'][name]} became {rewritten['hmtx'][name]}")
        if outline_key(before) != outline_key(after):
            problem(f"{name}: outline changed")
        if instructions(before) != instructions(after):
            problem(f"{name}: instructions changed")
        if after.numberOfContours == 0:
            continue
        box = (after.xMin, after.yMin, after.xMax, after.yMax)
        exact = exact_bounds(after, glyf_out) or (0, 0, 0, 0)
        if any(abs(a - b) > 1 for a, b in zip(box, exact)):
            problem(f"{name}: box {box} is not the outline's {exact}")


def check_mappings(original, rewritten):
    written = {(t.platformID, t.platEncID, t.language): t.cmap for t in rewritten["cmap"].tables}
    for table in original["cmap"].tables:
        key = (table.platformID, table.platEncID, table.language)
        if written.get(key) != table.cmap:
            problem(f"cmap subtable {key}: mappings differ")


def check_untouched_tables(original, rewritten):
    if sorted(original.reader.keys()) != sorted(rewritten.reader.keys()):
        problem(f"tables {sorted(original.reader.keys())} became {sorted(rewritten.reader.keys())}")
    for tag in original.reader.keys():
        if tag not in REBUILT and tag in rewritten.reader and original.reader[tag] != rewritten.reader[tag]:
            problem(f"table {tag} is not byte-identical")


def check_recomputed_tables(rewritten):
    glyf = rewritten["glyf"]
    head, hhea, maxp = rewritten["head"], rewritten["hhea"], rewritten["maxp"]
    fields = {
        "head": (head, ["xMin", "yMin", "xMax", "yMax"]),
        "hhea": (hhea, ["advanceWidthMax", "minLeftSideBearing", "minRightSideBearing", "xMaxExtent"]),
        "maxp": (maxp, ["numGlyphs", "maxPoints", "maxContours", "maxCompositePoints", "maxCompositeContours",
                        "maxComponentElements", "maxComponentDepth"]),
    }
    stored = {tag: {field: getattr(table, field) for field in names} for tag, (table, names) in fields.items()}
    max_instructions = max(len(instructions(glyf[name])) for name in rewritten.getGlyphOrder())
    if maxp.maxSizeOfInstructions != max_instructions:
        problem(f"maxp maxSizeOfInstructions {maxp.maxSizeOfInstructions}, glyphs need {max_instructions}")
    maxp.recalc(rewritten)  # also recomputes the box of 'head'
    hhea.recalc(rewritten)
    # fontTools counts a composite of simple glyphs as depth 1; the font object
    # counts the simple glyphs as a level too, and an empty glyph as depth 1.
    if maxp.maxComponentDepth > 0:
        maxp.maxComponentDepth += 1
    elif any(glyf[name].numberOfContours == 0 for name in rewritten.getGlyphOrder()):
        maxp.maxComponentDepth = 1
    for tag, (table, names) in fields.items():
        for field in names:
            if stored[tag][field] != getattr(table, field):
                problem(f"{tag} {field} is {stored[tag][field]}, recomputed {getattr(table, field)}")


def main():
    original = TTFont(sys.argv[1])
    rewritten = TTFont(sys.argv[2])
    for tag in rewritten.keys():
        rewritten[tag]  # decompiles every table
    check_glyphs(original, rewritten)
    check_mappings(original, rewritten)
    check_untouched_tables(original, rewritten)
    check_recomputed_tables(rewritten)
    if problems:
        print(f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
