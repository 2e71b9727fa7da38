"""Dumps every glyph of a TrueType font as fontTools reads it, one line per
glyph, for comparison with the C++ glyph decoder:

    <structure> TAB <xMin> <yMin> <xMax> <yMax>

The structure is "E" (empty), "S <contours> I <hex>" (simple; contours
separated by "|", points as x,y,onCurve) or "C <components> I <hex or ->"
(composite; each component "g<index> f<kept flags> xy dx dy" or
"g<index> f<kept flags> pt parent child", then "t" and the F2Dot14 matrix).
The box is fontTools' curve-exact one (BoundsPen), 0 0 0 0 for no outline.

Usage: dump_glyphs.py <font file> <output file>
"""

import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph

KEPT_FLAGS = 0x1E04


def f2dot14(value):
    return int(round(value * 16384))


def describe_component(font, component):
    text = "g%d f%d" % (font.getGlyphID(component.glyphName), component.flags & KEPT_FLAGS)
    if hasattr(component, "firstPt"):
        text += " pt %d %d" % (component.firstPt, component.secondPt)
    else:
        text += " xy %d %d" % (component.x, component.y)
    matrix = getattr(component, "transform", [[1, 0], [0, 1]])
    text += " t %d %d %d %d" % tuple(f2dot14(v) for row in matrix for v in row)
    return text


def describe(font, glyph):
    if glyph.isComposite():
        parts = [describe_component(font, c) for c in glyph.components]
        program = glyph.program.getBytecode().hex() if hasattr(glyph, "program") else "-"
        return "C " + " ; ".join(parts) + " I " + program
    if glyph.numberOfContours <= 0:
        return "E"
    contours, start = [], 0
    for end in glyph.endPtsOfContours:
        points = ["%d,%d,%d" % (x, y, glyph.flags[i] & 1)
                  for i, (x, y) in zip(range(start, end + 1), glyph.coordinates[start:end + 1])]
        contours.append(" ".join(points))
        start = end + 1
    return "S " + " | ".join(contours) + " I " + glyph.program.getBytecode().hex()


def bounds(glyph, glyf):
    """The box of the flattened outline. The glyph is drawn as one simple
    glyph of its assembled points, so composites are measured from the very
    points fontTools places, with no horizontal shift to the stored lsb."""
    coordinates, end_points, flags = glyph.getCoordinates(glyf)
    if not end_points:
        return (0, 0, 0, 0)
    flat = Glyph()
    flat.coordinates, flat.endPtsOfContours, flat.flags = coordinates, end_points, flags
    flat.numberOfContours = len(end_points)
    pen = BoundsPen(None)
    flat.draw(pen, glyf)
    return pen.bounds


def main(font_path, output_path):
    font = TTFont(font_path)
    glyf = font["glyf"]
    with open(output_path, "w") as output:
        for name in font.getGlyphOrder():
            glyph = glyf[name]
            box = " ".join(repr(float(v)) for v in bounds(glyph, glyf))
            output.write("%s\t%s\n" % (describe(font, glyph), box))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
