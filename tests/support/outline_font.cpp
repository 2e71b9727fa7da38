/*
 * Encodes each glyph spec as a simple one-contour glyph and a full metric, then puts these into a
 * minimal font, so that glyph index, outline and metric all follow the order of the specs.
 */
#include "support/outline_font.h"

#include "support/table_fixtures.h"

namespace testing_support {

Bytes polygonGlyph(uint16_t points, int16_t xMin) {
    if (points == 0) return Bytes();
    Bytes glyph;
    // A glyph without points has already returned, so points - 1, the index of the contour's last
    // point, cannot wrap.
    glyph.i16(1).i16(0).i16(0).i16(0).i16(0).u16(points - 1).u16(0);
    for (uint16_t i = 0; i < points; ++i) glyph.u8(1);
    for (uint16_t i = 0; i < points; ++i) glyph.i16(i == 0 ? xMin : 10);
    // Coordinates are deltas, so y alternates 100, 0, 100.
    for (uint16_t i = 0; i < points; ++i) glyph.i16(i % 2 == 0 ? 100 : -100);
    return glyph;
}

FontBuilder outlineFont(const std::vector<GlyphSpec>& specs, const CodeMap& mappings) {
    uint16_t count = static_cast<uint16_t>(specs.size());
    std::vector<Bytes> glyphs;
    Bytes hmtx;
    for (const GlyphSpec& spec : specs) {
        glyphs.push_back(polygonGlyph(spec.points, spec.xMin));
        hmtx.u16(spec.advance).i16(spec.leftSideBearing);
    }
    GlyphTables tables = glyphTables(glyphs);
    HheaFields hhea;
    hhea.numberOfHMetrics = count;
    return minimalFont(count)
        .table("glyf", tables.glyf)
        .table("loca", tables.loca)
        .table("hmtx", hmtx)
        .table("hhea", hheaBytes(hhea))
        .table("cmap", cmapTable({{3, 1, format4Subtable(mappings)}}));
}

}  // namespace testing_support
