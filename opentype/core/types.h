#ifndef OPENTYPE_CORE_TYPES_H
#define OPENTYPE_CORE_TYPES_H

#include <cstdint>

namespace OpenType {

// Glyph 0 is the missing glyph; a character lookup that finds nothing yields 0.
using GlyphId = uint16_t;

struct HorizontalMetric {
    uint16_t advanceWidth = 0;
    int16_t leftSideBearing = 0;

    friend bool operator==(const HorizontalMetric& a, const HorizontalMetric& b) {
        return a.advanceWidth == b.advanceWidth && a.leftSideBearing == b.leftSideBearing;
    }
};

struct VerticalMetric {
    uint16_t advanceHeight = 0;
    int16_t topSideBearing = 0;

    friend bool operator==(const VerticalMetric& a, const VerticalMetric& b) {
        return a.advanceHeight == b.advanceHeight && a.topSideBearing == b.topSideBearing;
    }
};

}  // namespace OpenType

#endif
