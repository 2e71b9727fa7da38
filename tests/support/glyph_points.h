#ifndef TESTS_SUPPORT_GLYPH_POINTS_H
#define TESTS_SUPPORT_GLYPH_POINTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "opentype/glyf/outline.h"

namespace testing_support {

// Outline points written the way a contour reads: on(0, 0), off(50, 100).
inline OpenType::GlyphPoint on(int16_t x, int16_t y) { return {x, y, true}; }
inline OpenType::GlyphPoint off(int16_t x, int16_t y) { return {x, y, false}; }

// A closed ring of points in file order: the last point connects to the first.
using Contour = std::vector<OpenType::GlyphPoint>;

// The outline of the contours, in order.
inline OpenType::Outline outlineOf(const std::vector<Contour>& contours) {
    std::vector<OpenType::GlyphPoint> points;
    std::vector<uint32_t> ends;
    for (const Contour& contour : contours) {
        points.insert(points.end(), contour.begin(), contour.end());
        ends.push_back(static_cast<uint32_t>(points.size()));
    }
    return OpenType::Outline(points, ends);
}

// A copy of the outline's points, contour by contour.
inline std::vector<Contour> contoursOf(const OpenType::Outline& outline) {
    std::vector<Contour> contours;
    outline.forEachContour(
        [&contours](const OpenType::GlyphPoint* first, size_t count) { contours.emplace_back(first, first + count); });
    return contours;
}

}  // namespace testing_support

#endif
