"""Prints what fontTools reads from a font's GDEF classes and from the
coverage and class definition tables of its GSUB and GPOS lookups.

Output lines (glyphs as indices, offsets from the start of the table):
  gdef-glyph <glyph> <class>          nonzero glyph classes
  gdef-mark <glyph> <class>           nonzero mark attachment classes
  coverage <tag> <offset> <glyph>...  glyphs in coverage index order
  classdef <tag> <offset> <glyph>:<class>...  nonzero classes
"""
import struct
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import otTables
from fontTools.ttLib.tables.otBase import OTTableReader


def u16(data, offset):
    return struct.unpack_from(">H", data, offset)[0]


def u32(data, offset):
    return struct.unpack_from(">I", data, offset)[0]


def subtables(tag, data):
    """(lookup type, format, offset) of every subtable, extensions resolved."""
    extension = 7 if tag == "GSUB" else 9
    lookup_list = u16(data, 8)
    for i in range(u16(data, lookup_list)):
        lookup = lookup_list + u16(data, lookup_list + 2 + 2 * i)
        lookup_type = u16(data, lookup)
        for j in range(u16(data, lookup + 4)):
            subtable = lookup + u16(data, lookup + 6 + 2 * j)
            kind = lookup_type
            if kind == extension:
                kind = u16(data, subtable + 2)
                subtable += u32(data, subtable + 4)
            yield kind, u16(data, subtable), subtable


def offset_list(data, position):
    """Reads a count and that many offsets; returns (offsets, position after)."""
    count = u16(data, position)
    return [u16(data, position + 2 + 2 * k) for k in range(count)], position + 2 + 2 * count


def tables_of(tag, data):
    """Absolute offsets of the coverage and class definition tables."""
    context = (5, 6) if tag == "GSUB" else (7, 8)
    coverages, class_defs = set(), set()
    for kind, fmt, start in subtables(tag, data):
        if kind == context[0] and fmt == 3:
            count = u16(data, start + 2)
            coverages.update(start + u16(data, start + 6 + 2 * k) for k in range(count))
            continue
        if kind == context[1] and fmt == 3:
            position = start + 2
            for _ in range(3):
                offsets, position = offset_list(data, position)
                coverages.update(start + o for o in offsets)
            continue
        coverages.add(start + u16(data, start + 2))
        if tag == "GPOS" and kind in (4, 5, 6):
            coverages.add(start + u16(data, start + 4))
        if tag == "GPOS" and kind == 2 and fmt == 2:
            class_defs.update(start + u16(data, start + k) for k in (8, 10))
        if kind == context[0] and fmt == 2:
            class_defs.add(start + u16(data, start + 4))
        if kind == context[1] and fmt == 2:
            class_defs.update(start + u16(data, start + k) for k in (4, 6, 8) if u16(data, start + k))
    return sorted(coverages), sorted(class_defs)


def decoded(table_class, font, data, offset):
    table = table_class()
    table.decompile(OTTableReader(data, offset=offset), font)
    return table


def main(path):
    font = TTFont(path)
    if "GDEF" in font:
        gdef = font["GDEF"].table
        for kind, class_def in (("glyph", gdef.GlyphClassDef), ("mark", gdef.MarkAttachClassDef)):
            if class_def:
                for name, value in class_def.classDefs.items():
                    if value:
                        print("gdef-%s %d %d" % (kind, font.getGlyphID(name), value))
    for tag in ("GSUB", "GPOS"):
        if tag not in font:
            continue
        data = font.reader[tag]
        coverages, class_defs = tables_of(tag, data)
        for offset in coverages:
            glyphs = decoded(otTables.Coverage, font, data, offset).glyphs
            print("coverage %s %d %s" % (tag, offset, " ".join(str(font.getGlyphID(g)) for g in glyphs)))
        for offset in class_defs:
            classes = decoded(otTables.ClassDef, font, data, offset).classDefs
            pairs = ("%d:%d" % (font.getGlyphID(g), c) for g, c in classes.items() if c)
            print("classdef %s %d %s" % (tag, offset, " ".join(pairs)))


if __name__ == "__main__":
    main(sys.argv[1])
