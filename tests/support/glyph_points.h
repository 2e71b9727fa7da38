#ifndef TESTS_SUPPORT_GLYPH_POINTS_H
#define TESTS_SUPPORT_GLYPH_POINTS_H

#include <cstdint>

#include "opentype/glyf/outline.h"

namespace testing_support {

// Outline points written the way a contour reads: on(0, 0), off(50, 100).
inline OpenType::GlyphPoint on(int16_t x, int16_t y) { return {x, y, true}; }
inline OpenType::GlyphPoint off(int16_t x, int16_t y) { return {x, y, false}; }

}  // namespace testing_support

#endif
