#!/usr/bin/python3
"""Draws a proof sheet of every character that quilvane added to a font.

    proof-sheet.py INPUT.ttf OUTPUT.ttf SHEET [--ranges UnicodeRanges.txt] [--ucd UnicodeData.txt]
                   [--reference ORIGINAL.ttf]

One cell per character that OUTPUT.ttf maps and INPUT.ttf does not: in red
the composite as software without a layout engine draws it (OUTPUT.ttf's
character map, no shaping), multiplied over, in blue, the decomposition as
HarfBuzz shapes it from INPUT.ttf with the script, language system and
features that the ranges file gives the character (every other feature off).
Where the two coincide they print black; a misplaced component shows red
beside blue. A mark that no lookup placed (HarfBuzz left it at its own
origin, after a glyph) is drawn in green instead of blue, and its cell counts
as different: such a mark sits where its outline happens to be drawn, not
where the font put it. Cells whose drawings differ by more than a few pixels
are framed and come first. With --reference, each composite is also
compared with ORIGINAL.ttf's own glyph for the character (the font the
input was stripped from): the intersection over union of their pixels,
printed as the share of characters within 0.90 and the worst characters. SHEET ending in .pdf is one PDF of as many pages as needed;
otherwise SHEET is the first PNG page and SHEET-2.png and so on follow. The
data files default to the ones quilvane reads from the working directory.
"""
import argparse
import os
import sys
import unicodedata

import cairo
from fontTools.pens.cairoPen import CairoPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph

# Installed, the scripts live in the package's directory: no byte-code cache there.
sys.dont_write_bytecode = True
from decompositions import expand, read_decompositions, read_ranges, shape  # noqa: E402

EM = 64                  # pixels per em
CELL = 128               # width and height of a cell's drawing
BASELINE = 88            # from the top of a drawing: room above for stacked accents
LABEL = 44               # code point and name under a drawing
COLUMNS, ROWS = 12, 16
MARGIN, HEADER = 20, 72
# A pixel differs when the two drawings cover it by more than a quarter apart;
# a cell differs when more pixels than this do.
COVERAGE_STEP, PIXEL_TOLERANCE = 64, 4
COMPOSITE, REFERENCE, FRAME = (1.0, 0.15, 0.1), (0.1, 0.35, 1.0), (0.85, 0.0, 0.0)
UNPLACED = (0.1, 0.75, 0.2)
# A composite is drawn as the designer drew the character when their pixels
# overlap by this much (intersection over union).
LIKENESS, WORST_SHOWN = 0.90, 20
PAGE_WIDTH = 2 * MARGIN + COLUMNS * CELL
PAGE_HEIGHT = 2 * MARGIN + HEADER + ROWS * (CELL + LABEL)


class Drawing:
    """Glyphs of one font placed in font units from an origin on the baseline,
    and the width in pixels of the advance they take."""

    def __init__(self, font, placements, advance):
        self.font, self.placements = font, placements
        self.scale = EM / font["head"].unitsPerEm
        self.width = advance * self.scale

    def trace(self, context, origin, placements=None):
        """Adds the outlines (all, or the given ones) to the context's path,
        in pixels, the origin given in pixels."""
        for name, x, y in self.placements if placements is None else placements:
            context.save()
            context.translate(origin[0] + x * self.scale, origin[1] - y * self.scale)
            context.scale(self.scale, -self.scale)
            flattened(self.font, name).draw(CairoPen(None, context), None, left_shift(self.font, name))
            context.restore()


def flattened(font, name):
    """The glyph as one simple glyph: point-matched components resolved,
    which drawing through components cannot do."""
    glyf = font["glyf"]
    glyph = Glyph()
    glyph.coordinates, glyph.endPtsOfContours, glyph.flags = glyf[name].getCoordinates(glyf)
    glyph.numberOfContours = len(glyph.endPtsOfContours)
    return glyph


def left_shift(font, name):
    """Renderers put a glyph's outline where its left side bearing says, not
    where its coordinates do."""
    glyph = font["glyf"][name]
    return font["hmtx"][name][1] - glyph.xMin if glyph.numberOfContours else 0


def composite_drawing(font, code):
    name = font.getBestCmap()[code]
    return Drawing(font, [(name, 0, 0)], font["hmtx"][name][0])


def reference_drawing(font, records):
    order, pen, placements = font.getGlyphOrder(), 0, []
    for record in records:
        placements.append((order[record["g"]], pen + record["dx"], record["dy"]))
        pen += record["ax"]
    drawing = Drawing(font, placements, pen)
    drawing.unplaced = [placements[index] for index in unplaced_marks(font, records)]
    return drawing


def unplaced_marks(font, records):
    """The indices of the marks that no lookup placed: after another glyph,
    without advance (GDEF class 3, or no class at all) and left by HarfBuzz
    at their own origin. quilvane prints nothing of the kind: HarfBuzz's
    positions, from the same lookups, tell."""
    classes = font["GDEF"].table.GlyphClassDef.classDefs if "GDEF" in font and font["GDEF"].table.GlyphClassDef \
        else {}
    order = font.getGlyphOrder()
    return [index for index, record in enumerate(records)
            if index > 0 and record["ax"] == 0 and record["dx"] == 0 and record["dy"] == 0
            and classes.get(order[record["g"]], 3) == 3]


def own_drawing(font, code):
    """The font's own glyph for the character, or None."""
    name = font.getBestCmap().get(code)
    return Drawing(font, [(name, 0, 0)], font["hmtx"][name][0]) if name else None


def likeness(first, second):
    """Intersection over union of two coverages, pixel by pixel; 1 when both
    are empty."""
    union = sum(map(max, first, second))
    return sum(map(min, first, second)) / union if union else 1.0


class Cell:
    def __init__(self, code, name, composite, reference, original=None):
        self.code, self.name, self.composite, self.reference = code, name, composite, reference
        self.origin = ((CELL - max(composite.width, reference.width)) / 2, BASELINE)
        drawn = coverage(composite, self.origin)
        self.differing_pixels = differing_pixels(drawn, coverage(reference, self.origin))
        self.likeness = likeness(drawn, coverage(original, self.origin)) if original else None

    @property
    def different(self):
        return self.differing_pixels > PIXEL_TOLERANCE or bool(self.reference.unplaced)

    @property
    def label(self):
        digits = 4 if self.code <= 0xFFFF else 8
        return f"U+{self.code:0{digits}X} {self.name}"


def coverage(drawing, origin):
    surface = cairo.ImageSurface(cairo.FORMAT_A8, CELL, CELL)
    context = cairo.Context(surface)
    drawing.trace(context, origin)
    context.fill()
    surface.flush()
    return bytes(surface.get_data())


def differing_pixels(first, second):
    if first == second:
        return 0
    return sum(1 for a, b in zip(first, second) if abs(a - b) > COVERAGE_STEP)


def settings(code, ranges):
    """Script, language system and features of the first range with a script
    that holds the code point; none of them outside every such range."""
    for first, last, script, language, features in ranges:
        if first <= code <= last:
            return script, language, features
    return None, "DFLT", ()


def make_cells(input_path, output_path, ranges_path, ucd_path, original_path=None):
    source, converted = TTFont(input_path), TTFont(output_path)
    original = TTFont(original_path) if original_path else None
    characters = read_decompositions(ucd_path)
    ranges = read_ranges(ranges_path)
    before = source.getBestCmap()
    added = sorted(code for code in converted.getBestCmap() if code not in before)
    groups = {}
    for code in added:
        groups.setdefault(settings(code, ranges), []).append(code)
    cells = []
    for (script, language, features), codes in groups.items():
        texts = ["".join(map(chr, expand(code, characters))) for code in codes]
        for code, records in zip(codes, shape(input_path, source, script, language, features, texts)):
            name = characters[code][1] if code in characters else unicodedata.name(chr(code), "")
            own = own_drawing(original, code) if original else None
            cells.append(Cell(code, name, composite_drawing(converted, code), reference_drawing(source, records), own))
    cells.sort(key=lambda cell: (not cell.different, cell.code))
    return cells


def cell_position(index):
    """Top left corner of the index-th cell of a page."""
    row, column = divmod(index, COLUMNS)
    return MARGIN + column * CELL, MARGIN + HEADER + row * (CELL + LABEL)


def draw_cell(context, cell, position):
    context.save()
    context.translate(*position)
    context.rectangle(0, 0, CELL, CELL)
    context.clip()
    placed = [each for each in cell.reference.placements if each not in cell.reference.unplaced]
    for drawing, placements, colour, operator in (
            (cell.reference, placed, REFERENCE, cairo.OPERATOR_OVER),
            (cell.reference, cell.reference.unplaced, UNPLACED, cairo.OPERATOR_OVER),
            (cell.composite, None, COMPOSITE, cairo.OPERATOR_MULTIPLY)):
        context.set_operator(operator)
        context.set_source_rgb(*colour)
        drawing.trace(context, cell.origin, placements)
        context.fill()
    context.reset_clip()
    context.set_operator(cairo.OPERATOR_OVER)
    if cell.different:
        context.set_source_rgb(*FRAME)
        context.set_line_width(3)
        context.rectangle(1.5, 1.5, CELL - 3, CELL + LABEL - 3)
        context.stroke()
    context.set_source_rgb(0, 0, 0)
    context.set_font_size(10)
    for line, text in enumerate(wrapped(context, cell.label, CELL - 8)[:3]):
        context.move_to(4, CELL + 11 + 11 * line)
        context.show_text(text)
    context.restore()


def wrapped(context, text, width):
    lines = []
    for word in text.split():
        if lines and context.text_extents(lines[-1] + " " + word).x_advance <= width:
            lines[-1] += " " + word
        else:
            lines.append(word)
    return lines


def draw_header(context, title, counts, page, pages):
    context.set_source_rgb(0, 0, 0)
    for line, (size, text) in enumerate(((18, title), (14, counts),
                                         (12, f"red: the composite as drawn without layout; blue: the decomposition "
                                              f"shaped by HarfBuzz (green: a mark no lookup placed); black where "
                                              f"they coincide. Page {page} of {pages}."))):
        context.set_font_size(size)
        context.move_to(MARGIN, MARGIN + 18 + 22 * line)
        context.show_text(text)


def page_paths(sheet, pages):
    stem, extension = os.path.splitext(sheet)
    return [sheet] + [f"{stem}-{page}{extension}" for page in range(2, pages + 1)]


def write_sheet(cells, sheet, title, counts):
    per_page = COLUMNS * ROWS
    pages = [cells[start:start + per_page] for start in range(0, len(cells), per_page)] or [[]]
    pdf = sheet.lower().endswith(".pdf")
    surface = cairo.PDFSurface(sheet, PAGE_WIDTH, PAGE_HEIGHT) if pdf else None
    paths = [sheet] if pdf else page_paths(sheet, len(pages))
    for number, page in enumerate(pages, 1):
        if not pdf:
            surface = cairo.ImageSurface(cairo.FORMAT_RGB24, PAGE_WIDTH, PAGE_HEIGHT)
        context = cairo.Context(surface)
        context.select_font_face("sans-serif")
        context.set_source_rgb(1, 1, 1)
        context.paint()
        draw_header(context, title, counts, number, len(pages))
        for index, cell in enumerate(page):
            draw_cell(context, cell, cell_position(index))
        if pdf:
            context.show_page()
        else:
            surface.write_to_png(paths[number - 1])
    surface.finish()
    return paths


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("sheet")
    parser.add_argument("--ranges", default="UnicodeRanges.txt")
    parser.add_argument("--ucd", default="UnicodeData.txt")
    parser.add_argument("--reference")
    options = parser.parse_args(arguments)
    try:
        cells = make_cells(options.input, options.output, options.ranges, options.ucd, options.reference)
        different = [cell for cell in cells if cell.different]
        counts = f"{len(cells)} characters added, {len(cells) - len(different)} drawn alike, {len(different)} different"
        paths = write_sheet(cells, options.sheet, f"{options.output}: the characters added to {options.input}", counts)
    except OSError as error:
        # Cairo's write errors name no file.
        print(f"Error: {error}" if error.filename else f"Error: {options.sheet}: {error}")
        sys.exit(255)
    print(f"{counts}: {', '.join(paths)}")
    for cell in different:
        print(f"different: {cell.label} ({cell.differing_pixels} pixels)")
    if options.reference:
        report_likeness(cells, options.reference)


def report_likeness(cells, reference):
    """The share of composites drawn as ORIGINAL.ttf draws the character, and
    the worst of them."""
    compared = sorted((cell for cell in cells if cell.likeness is not None), key=lambda cell: (cell.likeness, cell.code))
    alike = sum(1 for cell in compared if cell.likeness >= LIKENESS)
    share = 100 * alike / len(compared) if compared else 100.0
    print(f"like {reference}: {alike} of {len(compared)} characters ({share:.1f}%) within {LIKENESS:.2f}")
    for cell in compared[:WORST_SHOWN]:
        if cell.likeness < LIKENESS:
            print(f"unlike: {cell.label} ({cell.likeness:.2f})")


if __name__ == "__main__":
    main(sys.argv[1:])
