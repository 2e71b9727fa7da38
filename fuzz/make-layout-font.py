#!/usr/bin/python3
"""Writes a tiny TrueType font whose GSUB, GPOS and GDEF use every lookup
type, as a seed for the fuzz targets that read fonts:

    make-layout-font.py OUTPUT.ttf
"""
import sys

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

GLYPHS = {
    ".notdef": None, "space": None, "A": 0x41, "B": 0x42, "V": 0x56, "f": 0x66, "i": 0x69,
    "dotlessi": 0x131, "f_i": None, "A.alt": None, "acutecomb": 0x301, "gravecomb": 0x300,
    "dotbelowcomb": 0x323, "ringcomb": 0x30A, "Aacute": None,
}
FEATURES = """
languagesystem DFLT dflt;
languagesystem latn dflt;
languagesystem latn TRK;
@MARKS = [acutecomb gravecomb dotbelowcomb ringcomb];
table GDEF {
  GlyphClassDef [A B V f i dotlessi A.alt], [f_i], @MARKS, ;
} GDEF;
lookup decompose { sub Aacute by A acutecomb; } decompose;
feature ccmp {
  sub i' @MARKS by dotlessi;
  lookup decompose;
} ccmp;
feature locl { script latn; language TRK; sub i by dotlessi; } locl;
feature liga { sub f i by f_i; } liga;
feature salt { sub A from [A.alt B]; } salt;
feature calt { sub A' V by A.alt; sub [A B] V' A by B; } calt;
feature kern {
  pos A V -80;
  pos [A B] [V] -40;
  enum pos f [i dotlessi] 10;
} kern;
feature dist { pos i <0 0 20 0>; } dist;
lookup raise useExtension { pos V <0 30 0 0>; } raise;
feature kern { pos A V' lookup raise; } kern;
lookup swash useExtension { sub B by A.alt; } swash;
feature calt { sub V B' lookup swash; } calt;
markClass [acutecomb gravecomb ringcomb] <anchor 0 500> @TOP;
markClass [dotbelowcomb] <anchor 0 -20> @BOTTOM;
feature mark {
  pos base [A B V i dotlessi A.alt] <anchor 250 700> mark @TOP <anchor 250 0> mark @BOTTOM;
  pos ligature f_i <anchor 150 700> mark @TOP ligComponent <anchor 450 700> mark @TOP;
} mark;
feature mkmk { pos mark [acutecomb gravecomb ringcomb] <anchor 0 700> mark @TOP; } mkmk;
"""


def square(size):
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, size))
    pen.qCurveTo((250, size + 100), (450, size))
    pen.lineTo((450, 0))
    pen.closePath()
    return pen.glyph()


def main(output):
    builder = FontBuilder(1000, isTTF=True)
    names = list(GLYPHS)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({code: name for name, code in GLYPHS.items() if code})
    glyphs = {name: (TTGlyphPen(None).glyph() if name in (".notdef", "space") else square(100 + 20 * i))
              for i, name in enumerate(names)}
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics({name: (500 if name != "space" else 250, 50) for name in names})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupOS2()
    builder.setupPost()
    addOpenTypeFeaturesFromString(builder.font, FEATURES)
    # Fixed dates, so that the seed is made the same every time.
    builder.font["head"].created = builder.font["head"].modified = 0x80000000
    builder.font.recalcTimestamp = False
    builder.font.save(output)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
