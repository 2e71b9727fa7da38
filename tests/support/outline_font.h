#ifndef TESTS_SUPPORT_OUTLINE_FONT_H
#define TESTS_SUPPORT_OUTLINE_FONT_H

#include <cstdint>
#include <vector>

#include "support/font_builder.h"

namespace testing_support {

// One glyph of an outline font: a single contour of `points` on-curve points
// whose first point lies at x = xMin (0 points: an empty glyph), with its
// horizontal metric.
struct GlyphSpec {
    uint16_t points;
    int16_t xMin;
    uint16_t advance;
    int16_t leftSideBearing;
};

Bytes polygonGlyph(uint16_t points, int16_t xMin);

// minimalFont with the given glyphs (glyph 0 first) and code mappings in a
// (3,1) format 4 subtable, every glyph with a full metric in 'hmtx'.
FontBuilder outlineFont(const std::vector<GlyphSpec>& glyphs, const CodeMap& mappings);

// A glyph of one rectangle (empty when left == right), its left side bearing
// its left edge.
struct BoxGlyph {
    int16_t left;
    int16_t bottom;
    int16_t right;
    int16_t top;
    uint16_t advance;
};

// outlineFont with rectangles for glyphs.
FontBuilder boxFont(const std::vector<BoxGlyph>& glyphs, const CodeMap& mappings);

}  // namespace testing_support

#endif
