#ifndef OPENTYPE_GLYF_GLYPH_RECEIVERS_H
#define OPENTYPE_GLYF_GLYPH_RECEIVERS_H

#include <cstdint>

namespace OpenType {

// The tables rebuilt from the glyphs when a font is written take each glyph's
// figures through these: 'maxp' its counts, 'head' its box, 'hhea' its
// horizontal extremes. The tables live above the glyphs and implement them.
class GlyphStatisticsReceiver {
public:
    virtual void includeGlyphStatistics(uint16_t points, uint16_t contours, uint16_t compositePoints,
                                        uint16_t compositeContours, uint16_t instructionSize,
                                        uint16_t componentElements, uint16_t componentDepth) = 0;

protected:
    ~GlyphStatisticsReceiver() = default;
};

class GlyphBoundsReceiver {
public:
    virtual void includeBounds(int16_t xMin, int16_t yMin, int16_t xMax, int16_t yMax) = 0;

protected:
    ~GlyphBoundsReceiver() = default;
};

class GlyphMetricsReceiver {
public:
    virtual void includeAdvance(uint16_t advanceWidth) = 0;
    virtual void includeMetrics(uint16_t advanceWidth, int16_t leftSideBearing, int16_t rightSideBearing,
                                int16_t extent) = 0;

protected:
    ~GlyphMetricsReceiver() = default;
};

}  // namespace OpenType

#endif
