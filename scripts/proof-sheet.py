#!/usr/bin/python3
"""Draws a proof sheet of every character that quilvane added to a font.

    proof-sheet.py INPUT.ttf OUTPUT.ttf SHEET [--ranges UnicodeRanges.txt] [--ucd UnicodeData.txt]

One cell per character that OUTPUT.ttf maps and INPUT.ttf does not: in red
the composite as software without a layout engine draws it (OUTPUT.ttf's
character map, no shaping), multiplied over, in blue, the decomposition as
HarfBuzz shapes it from INPUT.ttf with the script, language system and
features that the ranges file gives the character (every other feature off).
Where the two coincide they print black; a misplaced component shows red
beside blue. Cells whose drawings differ by more than a few pixels are framed
and come first. SHEET ending in .pdf is one PDF of as many pages as needed;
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
PAGE_WIDTH = 2 * MARGIN + COLUMNS * CELL
PAGE_HEIGHT = 2 * MARGIN + HEADER + ROWS * (CELL + LABEL)


class Drawing:
    """Glyphs of one font placed in font units from an origin on the baseline,
    and the width in pixels of the advance they take."""

    def __init__(self, font, placements, advance):
        self.font, self.placements = font, placements
        self.scale = EM / font["head"].unitsPerEm
        self.width = advance * self.scale

    def trace(self, context, origin):
        """Adds the outlines to the context's path, in pixels, the origin
        given in pixels."""
        for name, x, y in self.placements:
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
    return Drawing(font, placements, pen)


class Cell:
    def __init__(self, code, name, composite, reference):
        self.code, self.name, self.composite, self.reference = code, name, composite, reference
        self.origin = ((CELL - max(composite.width, reference.width)) / 2, BASELINE)
        self.differing_pixels = differing_pixels(coverage(composite, self.origin), coverage(reference, self.origin))

    @property
    def different(self):
        return self.differing_pixels > PIXEL_TOLERANCE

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


def make_cells(input_path, output_path, ranges_path, ucd_path):
    source, converted = TTFont(input_path), TTFont(output_path)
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
            cells.append(Cell(code, name, composite_drawing(converted, code), reference_drawing(source, records)))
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
    for drawing, colour, operator in ((cell.reference, REFERENCE, cairo.OPERATOR_OVER),
                                      (cell.composite, COMPOSITE, cairo.OPERATOR_MULTIPLY)):
        context.set_operator(operator)
        context.set_source_rgb(*colour)
        drawing.trace(context, cell.origin)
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
                                              f"shaped by HarfBuzz; black where they coincide. Page {page} of {pages}."))):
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
    options = parser.parse_args(arguments)
    try:
        cells = make_cells(options.input, options.output, options.ranges, options.ucd)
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


if __name__ == "__main__":
    main(sys.argv[1:])
