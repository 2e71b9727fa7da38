#!/usr/bin/python3
"""Pads a TrueType font with copies of its own glyphs up to a glyph count.

    pad-glyphs.py INPUT.ttf OUTPUT.ttf COUNT

The copies take the outlines and metrics of the font's glyphs in turn, from
the first on, under new names; nothing maps them, so quilvane treats the font
as before and only the glyph count grows. Used for the size sweep of
bench/run.sh.
"""
import sys

from fontTools.ttLib import TTFont


def main():
    source, target, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    font = TTFont(source)
    order = font.getGlyphOrder()
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    padded = list(order)
    for i in range(count - len(order)):
        original = order[i % len(order)]
        name = "pad%05d" % i
        glyf[name] = glyf[original]
        hmtx[name] = hmtx[original]
        padded.append(name)
    font.setGlyphOrder(padded)
    glyf.glyphOrder = padded
    font["maxp"].numGlyphs = len(padded)
    font.save(target)


if __name__ == "__main__":
    main()
