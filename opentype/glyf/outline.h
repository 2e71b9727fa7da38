#ifndef OPENTYPE_GLYF_OUTLINE_H
#define OPENTYPE_GLYF_OUTLINE_H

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

// A closed ring of points in file order: the last point connects to the first.
using Contour = std::vector<GlyphPoint>;

// The contours of a glyph, shared between copies until one of them changes a
// point: handing out a glyph's outline costs no copy, and the glyph's own
// points stay untouched by whoever modifies the copy.
//
// Points are numbered across the contours, the first point of the first
// contour being point 0.
class Outline {
public:
    Outline() = default;
    explicit Outline(std::vector<Contour> contours);

    const std::vector<Contour>& contours() const;
    bool empty() const { return contours().empty(); }
    uint32_t numContours() const { return static_cast<uint32_t>(contours().size()); }
    uint32_t numPoints() const;

    // Point by number; "Invalid contour point index" when there is none.
    const GlyphPoint& point(uint32_t number) const;
    // The same for changing the point; detaches first.
    GlyphPoint& modifiablePoint(uint32_t number);
    // Every contour for changing points; detaches first.
    std::vector<Contour>& modifiableContours();

    // Appends the other outline's contours: moved when nothing else shares
    // them, as with a freshly placed component, else copied.
    void append(Outline other);
    // Moves every point, wrapping around at 16 bits.
    void translate(int16_t dx, int16_t dy);

    // Whether another outline shares this one's contours.
    bool shared() const { return contours_.use_count() > 1; }

private:
    void detach();

    util::counted_ptr<std::vector<Contour>> contours_;
};

}  // namespace OpenType

#endif
