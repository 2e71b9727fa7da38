/*
 * Turns short glyph descriptions into 'glyf' records and matching 'hmtx' entries, then assembles
 * both into a font builder. The two public font functions differ only in how they draw a glyph and
 * pick its side bearing; both push one outline and one metric per spec, so glyph order and metric
 * order stay in step.
 */
#include "support/outline_font.h"

#include "support/table_fixtures.h"

namespace testing_support {

Bytes polygonGlyph(uint16_t points, int16_t xMin) {
    // An empty record stands for a glyph without outline; without this return, points - 1 below
    // would be negative.
    if (points == 0) return Bytes();
    Bytes glyph;
    glyph.i16(1).i16(0).i16(0).i16(0).i16(0).u16(points - 1).u16(0);
    for (uint16_t i = 0; i < points; ++i) glyph.u8(1);
    // Coordinates are deltas from the previous point: xMin 5 with three points gives x = 5, 15, 25
    // and y = 100, 0, 100.
    for (uint16_t i = 0; i < points; ++i) glyph.i16(i == 0 ? xMin : 10);
    for (uint16_t i = 0; i < points; ++i) glyph.i16(i % 2 == 0 ? 100 : -100);
    return glyph;
}

namespace {

// minimalFont with the glyphs, their metrics and the mappings.
FontBuilder fontOf(const std::vector<Bytes>& glyphs, const Bytes& hmtx, const CodeMap& mappings) {
    uint16_t count = static_cast<uint16_t>(glyphs.size());
    GlyphTables tables = glyphTables(glyphs);
    HheaFields hhea;
    // Every glyph counts as having a full metric, so hmtx must hold one advance and bearing pair
    // per glyph.
    hhea.numberOfHMetrics = count;
    return minimalFont(count)
        .table("glyf", tables.glyf)
        .table("loca", tables.loca)
        .table("hmtx", hmtx)
        .table("hhea", hheaBytes(hhea))
        .table("cmap", cmapTable({{3, 1, format4Subtable(mappings)}}));
}

}  // namespace

FontBuilder outlineFont(const std::vector<GlyphSpec>& specs, const CodeMap& mappings) {
    std::vector<Bytes> glyphs;
    Bytes hmtx;
    for (const GlyphSpec& spec : specs) {
        glyphs.push_back(polygonGlyph(spec.points, spec.xMin));
        hmtx.u16(spec.advance).i16(spec.leftSideBearing);
    }
    return fontOf(glyphs, hmtx, mappings);
}

namespace {

Bytes rectangleGlyph(const BoxGlyph& box) {
    if (box.left == box.right) return Bytes();
    Bytes glyph;
    glyph.i16(1).i16(box.left).i16(box.bottom).i16(box.right).i16(box.top).u16(3).u16(0);
    for (int i = 0; i < 4; ++i) glyph.u8(1);
    int16_t width = static_cast<int16_t>(box.right - box.left), height = static_cast<int16_t>(box.top - box.bottom);
    // Left 10, right 60, bottom 0, top 100 gives (10,0), (60,0), (60,100), (10,100).
    glyph.i16(box.left).i16(width).i16(0).i16(static_cast<int16_t>(-width));
    glyph.i16(box.bottom).i16(0).i16(height).i16(0);
    return glyph;
}

}  // namespace

FontBuilder boxFont(const std::vector<BoxGlyph>& boxes, const CodeMap& mappings) {
    std::vector<Bytes> glyphs;
    Bytes hmtx;
    for (const BoxGlyph& box : boxes) {
        glyphs.push_back(rectangleGlyph(box));
        hmtx.u16(box.advance).i16(box.left);
    }
    return fontOf(glyphs, hmtx, mappings);
}

}  // namespace testing_support
