"""scripts/proof-sheet.py on a crafted pair of fonts: a letter A with three
marks, and its conversion with three composites, one of them with its accent
40 units off. Exits with 77 when a tool it needs is missing."""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

try:
    import cairo
    from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    from fontTools.ttLib import TTFont
    from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPTS = os.path.join(SOURCE, "scripts")
SCRIPT = os.path.join(SCRIPTS, "proof-sheet.py")
RANGES = os.path.join(SOURCE, "data", "UnicodeRanges.txt")
UNICODE_DATA = "/usr/share/unicode/UnicodeData.txt"

# Contours in font units; each mark's first point is where its anchor lies.
OUTLINES = {
    "A": [[(50, 0), (550, 0), (300, 700)]],
    "gravecomb": [[(0, 0), (200, 0), (0, 100)]],
    "acutecomb": [[(0, 0), (200, 0), (200, 100)]],
    "acutecomb.alt": [[(0, 0), (300, 0), (300, 300), (0, 300)]],
    "dieresiscomb": [[(-120, 50), (-40, 50), (-40, 130), (-120, 130)], [(40, 50), (120, 50), (120, 130), (40, 130)]],
    # No anchor: no lookup places it.
    "tildecomb": [[(-400, 800), (-200, 800), (-200, 900), (-400, 900)]],
}
# Marks above A's top; the dieresis by A's apex, its point 2, so that the
# composite can match that point with the mark's point 0. 'liga' would turn
# the acute into another glyph: the sheet must leave it off, as the ranges do.
FEATURES = """
languagesystem DFLT dflt;
languagesystem latn dflt;
table GDEF { GlyphClassDef [A], , [gravecomb acutecomb acutecomb.alt dieresiscomb tildecomb], ; } GDEF;
markClass [gravecomb acutecomb] <anchor 0 0> @TOP;
markClass dieresiscomb <anchor -120 50> @APEX;
feature mark { pos base A <anchor 300 750> mark @TOP <anchor 300 700> mark @APEX; } mark;
feature liga { sub acutecomb by acutecomb.alt; } liga;
"""


def glyph(contours):
    pen = TTGlyphPen(None)
    for contour in contours:
        pen.moveTo(contour[0])
        for point in contour[1:]:
            pen.lineTo(point)
        pen.closePath()
    return pen.glyph()


def build_input(path):
    names = [".notdef"] + list(OUTLINES)
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({0x41: "A", 0x300: "gravecomb", 0x301: "acutecomb", 0x308: "dieresiscomb",
                               0x303: "tildecomb"})
    glyphs = {".notdef": Glyph(), **{name: glyph(contours) for name, contours in OUTLINES.items()}}
    builder.setupGlyf(glyphs)
    lsb = {name: getattr(glyphs[name], "xMin", 0) for name in names}
    builder.setupHorizontalMetrics({name: (600 if name == "A" else 0, lsb[name]) for name in names})
    builder.setupHorizontalHeader(ascent=900, descent=-200)
    builder.setupNameTable({"familyName": "Proof", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost()
    addOpenTypeFeaturesFromString(builder.font, FEATURES)
    builder.save(path)


def component(name, x=0, y=0, points=None):
    part = GlyphComponent()
    part.glyphName, part.flags = name, 0
    if points:
        part.firstPt, part.secondPt = points
    else:
        part.x, part.y = x, y
    return part


def build_output(source, path, composites):
    """The input with composites {code point: (name, components)} added."""
    font = TTFont(source)
    glyf, cmap = font["glyf"], font["cmap"]
    font.setGlyphOrder(font.getGlyphOrder() + [name for name, _ in composites.values()])
    for code, (name, components) in composites.items():
        composite = Glyph()
        composite.numberOfContours, composite.components = -1, components
        glyf[name] = composite
        composite.recalcBounds(glyf)
        font["hmtx"][name] = (600, composite.xMin)
        for table in cmap.tables:
            table.cmap[code] = name
    font.save(path)


def load_script():
    sys.path.insert(0, SCRIPTS)
    spec = importlib.util.spec_from_file_location("proof_sheet", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class ProofSheetTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.input = os.path.join(cls.work, "input.ttf")
        cls.output = os.path.join(cls.work, "output.ttf")
        build_input(cls.input)
        build_output(cls.input, cls.output, {
            0xC0: ("Agrave", [component("A"), component("gravecomb", 300 + 40, 750)]),
            0xC1: ("Aacute", [component("A"), component("acutecomb", 300, 750)]),
            0xC4: ("Adieresis", [component("A"), component("dieresiscomb", points=(2, 0))]),
        })
        # The font the input was stripped from: its own grave is drawn away
        # from the letter, its acute as the composite has it.
        cls.original = os.path.join(cls.work, "original.ttf")
        build_output(cls.input, cls.original, {
            0xC0: ("Agrave", [component("gravecomb", 300, 0)]),
            0xC1: ("Aacute", [component("A"), component("acutecomb", 300, 750)]),
        })
        cls.unplaced = os.path.join(cls.work, "unplaced.ttf")
        build_output(cls.input, cls.unplaced, {0xC3: ("Atilde", [component("A"), component("tildecomb", 600, 0)])})
        cls.sheet_module = load_script()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def run_sheet(self, converted, sheet, *options):
        path = os.path.join(self.work, sheet)
        run = subprocess.run(["/usr/bin/python3", SCRIPT, self.input, converted, path,
                              "--ranges", RANGES, "--ucd", UNICODE_DATA, *options], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        return path, run.stdout.splitlines()

    def test_moved_accent_is_counted_framed_and_first(self):
        for sheet in ("sheet.png", "sheet.pdf"):
            with self.subTest(sheet=sheet):
                path, lines = self.run_sheet(self.output, sheet)
                self.assertEqual(lines[0], f"3 characters added, 2 drawn alike, 1 different: {path}")
                self.assertRegex(lines[1], r"^different: U\+00C0 LATIN CAPITAL LETTER A WITH GRAVE \(\d+ pixels\)$")
                self.assertEqual(len(lines), 2)
        page = cairo.ImageSurface.create_from_png(os.path.join(self.work, "sheet.png"))
        # The first cell is the different one, framed; the faithful ones follow unframed.
        self.assertEqual([self.corner_colour(page, index) for index in range(3)],
                         [self.sheet_module.FRAME, (1.0, 1.0, 1.0), (1.0, 1.0, 1.0)])

    def corner_colour(self, page, index):
        x, y = self.sheet_module.cell_position(index)
        offset = (y + 1) * page.get_stride() + (x + 1) * 4
        blue, green, red = page.get_data()[offset:offset + 3]
        return tuple(round(channel / 255, 2) for channel in (red, green, blue))

    def test_reference_gives_the_share_like_the_designers_glyphs(self):
        path, lines = self.run_sheet(self.output, "reference.png", "--reference", self.original)
        # Agrave's grave lies elsewhere, Aacute is the same, Adieresis is not
        # in the original.
        self.assertEqual(lines[-2], f"like {self.original}: 1 of 2 characters (50.0%) within 0.90")
        self.assertRegex(lines[-1], r"^unlike: U\+00C0 LATIN CAPITAL LETTER A WITH GRAVE \(0\.\d\d\)$")

    def test_a_mark_no_lookup_placed_is_green_and_never_alike(self):
        # The composite draws the tilde exactly where HarfBuzz leaves it.
        path, lines = self.run_sheet(self.unplaced, "unplaced.png")
        self.assertEqual(lines[0], f"1 characters added, 0 drawn alike, 1 different: {path}")
        page = cairo.ImageSurface.create_from_png(path)
        left, top = self.sheet_module.cell_position(0)
        cell = range(self.sheet_module.CELL)
        colours = {self.pixel(page, left + x, top + y) for x in cell for y in cell}
        # Green over red, multiplied: the green channel only, dimmed.
        unplaced = tuple(round(a * b, 2) for a, b in zip(self.sheet_module.UNPLACED, self.sheet_module.COMPOSITE))
        self.assertIn(unplaced, colours)

    def pixel(self, page, x, y):
        offset = y * page.get_stride() + x * 4
        blue, green, red = page.get_data()[offset:offset + 3]
        return tuple(round(channel / 255, 2) for channel in (red, green, blue))

    def test_nothing_added_gives_an_empty_page(self):
        path, lines = self.run_sheet(self.input, "empty.png")
        self.assertEqual(lines, [f"0 characters added, 0 drawn alike, 0 different: {path}"])
        self.assertTrue(os.path.getsize(path) > 0)


if __name__ == "__main__":
    if shutil.which("hb-shape") is None or not os.path.exists(UNICODE_DATA):
        print("skipped: hb-shape or UnicodeData.txt is missing")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1])
