#ifndef OPENTYPE_GLYF_OUTLINE_H
#define OPENTYPE_GLYF_OUTLINE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/counted_ptr.h"

namespace OpenType {

// One outline point in font units.
struct GlyphPoint {
    int16_t x = 0;
    int16_t y = 0;
    bool onCurve = false;

    friend bool operator==(const GlyphPoint& a, const GlyphPoint& b) {
        return a.x == b.x && a.y == b.y && a.onCurve == b.onCurve;
    }
    friend bool operator!=(const GlyphPoint& a, const GlyphPoint& b) { return !(a == b); }
};

// The contours of a glyph, shared between copies until one of them changes a
// point: handing out a glyph's outline costs no copy, and the glyph's own
// points stay untouched by whoever modifies the copy.
//
// Points are numbered across the contours, the first point of the first
// contour being point 0. They are held in one array with the end of each
// contour beside it, so that an outline costs the same few allocations
// whatever its number of contours.
class Outline {
public:
    Outline() = default;
    // Every point in order; contourEnds holds, per contour, the number of the
    // point after its last one (rising, the last equal to the point count).
    Outline(std::vector<GlyphPoint> points, std::vector<uint32_t> contourEnds);

    const std::vector<GlyphPoint>& points() const;
    const std::vector<uint32_t>& contourEnds() const;
    bool empty() const { return contourEnds().empty(); }
    uint32_t numContours() const { return static_cast<uint32_t>(contourEnds().size()); }
    uint32_t numPoints() const { return static_cast<uint32_t>(points().size()); }

    // Calls visit(const GlyphPoint* first, size_t count) for every contour.
    template <class Visit>
    void forEachContour(Visit&& visit) const;

    // Point by number; "Invalid contour point index" when there is none.
    const GlyphPoint& point(uint32_t number) const;
    // Every point for changing it; detaches first.
    std::vector<GlyphPoint>& modifiablePoints();
    // The contour ends for changing them; detaches first.
    std::vector<uint32_t>& modifiableContourEnds();

    // Appends the other outline's contours, moved by (dx, dy) with the
    // wrap-around of translate.
    void append(const Outline& other, int16_t dx = 0, int16_t dy = 0);
    // Moves every point, wrapping around at 16 bits.
    void translate(int16_t dx, int16_t dy);

private:
    struct Data {
        std::vector<GlyphPoint> points;
        std::vector<uint32_t> contourEnds;
    };

    void detach();
    // Moves the points from number first on; the data is this outline's own.
    void moveFrom(uint32_t first, int16_t dx, int16_t dy);

    util::counted_ptr<Data> data_;
};

template <class Visit>
void Outline::forEachContour(Visit&& visit) const {
    const std::vector<GlyphPoint>& all = points();
    uint32_t start = 0;
    for (uint32_t end : contourEnds()) {
        visit(all.data() + start, static_cast<size_t>(end - start));
        start = end;
    }
}

}  // namespace OpenType

#endif
