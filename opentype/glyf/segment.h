#ifndef OPENTYPE_GLYF_SEGMENT_H
#define OPENTYPE_GLYF_SEGMENT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "opentype/glyf/outline.h"

namespace OpenType {

// A box in font units. The default box is inverted, so that including any
// box into it yields that box.
struct BoundingBox {
    int16_t xMin = 32767;
    int16_t yMin = 32767;
    int16_t xMax = -32768;
    int16_t yMax = -32768;

    void include(const BoundingBox& other) {
        xMin = std::min(xMin, other.xMin);
        yMin = std::min(yMin, other.yMin);
        xMax = std::max(xMax, other.xMax);
        yMax = std::max(yMax, other.yMax);
    }

    friend bool operator==(const BoundingBox& a, const BoundingBox& b) {
        return a.xMin == b.xMin && a.yMin == b.yMin && a.xMax == b.xMax && a.yMax == b.yMax;
    }
};

// A coordinate as an exact fraction; the denominator is positive.
struct Fraction {
    int32_t numerator;
    int32_t denominator;

    // The fraction plus shift, truncated toward zero as the curve extremes
    // of bounds() are.
    int16_t truncatedPlus(int32_t shift) const {
        return static_cast<int16_t>((numerator + int64_t(shift) * denominator) / denominator);
    }
    friend bool operator<(const Fraction& a, const Fraction& b) {
        return int64_t(a.numerator) * b.denominator < int64_t(b.numerator) * a.denominator;
    }
};

struct ExactExtent {
    Fraction min;
    Fraction max;

    void include(const ExactExtent& other);
};

// One step of the walk around a contour: a lone point, a straight line or a
// quadratic curve.
class Segment {
public:
    virtual ~Segment() = default;
    virtual GlyphPoint start() const = 0;
    virtual GlyphPoint end() const = 0;
    // Curve extremes included.
    virtual BoundingBox bounds() const = 0;
    // bounds() before truncating the curve extremes; with the segment moved
    // by d, bounds() along the axis is that extent plus d, truncated.
    virtual ExactExtent exactExtent(int16_t GlyphPoint::*axis) const;
};

class PointSegment : public Segment {
public:
    explicit PointSegment(const GlyphPoint& point) : point_(point) {}
    GlyphPoint start() const override { return point_; }
    GlyphPoint end() const override { return point_; }
    BoundingBox bounds() const override;

private:
    GlyphPoint point_;
};

class LineSegment : public Segment {
public:
    LineSegment(const GlyphPoint& start, const GlyphPoint& end) : start_(start), end_(end) {}
    GlyphPoint start() const override { return start_; }
    GlyphPoint end() const override { return end_; }
    BoundingBox bounds() const override;

private:
    GlyphPoint start_;
    GlyphPoint end_;
};

class QuadraticSegment : public Segment {
public:
    QuadraticSegment(const GlyphPoint& start, const GlyphPoint& control, const GlyphPoint& end)
        : start_(start), control_(control), end_(end) {}
    GlyphPoint start() const override { return start_; }
    GlyphPoint control() const { return control_; }
    GlyphPoint end() const override { return end_; }
    BoundingBox bounds() const override;
    ExactExtent exactExtent(int16_t GlyphPoint::*axis) const override;

private:
    GlyphPoint start_;
    GlyphPoint control_;
    GlyphPoint end_;
};

// Walks one contour segment by segment; an empty contour has no segments. It stops on every on-curve
// point and on every off-curve point that follows another off-curve point;
// each stop begins one segment, and two off-curve points in a row imply an
// on-curve point midway between them.
class SegmentIterator {
public:
    SegmentIterator(const GlyphPoint* points, size_t count);

    bool atEnd() const { return finished_; }
    void next();

    // Calls visit(const Segment&) with the segment that begins at the current
    // stop. The segment lives on the stack for the call only, so a walk makes
    // no allocation.
    template <class Visit>
    void withSegment(Visit&& visit) const;

private:
    size_t following(size_t index) const { return index + 1 == size_ ? 0 : index + 1; }
    size_t preceding(size_t index) const { return index == 0 ? size_ - 1 : index - 1; }
    const GlyphPoint& at(size_t index) const { return points_[index]; }

    const GlyphPoint* points_;
    size_t size_;
    size_t start_;
    size_t current_;
    bool finished_;
};

// The midpoint of two points, each sum wrapping at 16 bits and halved toward
// zero; the result is on-curve.
GlyphPoint midpoint(const GlyphPoint& a, const GlyphPoint& b);

// The box of an outline, and whether it is the box of its on-curve points
// alone: every point lies within it and within 16384 of zero, so that no
// piece of the outline leaves it. Such a box moved by an offset that keeps it
// within 16384 of zero is still the moved outline's box.
struct OutlineBox {
    BoundingBox box;
    bool fromOnCurvePoints;
};

// Coordinates whose sums of two cannot wrap at 16 bits.
constexpr int16_t unwrappedLimit = 16384;

OutlineBox outlineBox(const Outline& outline);
// The box moved by (dx, dy), when it stays within unwrappedLimit; an inverted
// box stays as it is.
inline std::optional<BoundingBox> movedWithinLimit(const BoundingBox& box, int32_t dx, int32_t dy) {
    if (box.xMin > box.xMax) return box;
    int32_t moved[] = {box.xMin + dx, box.yMin + dy, box.xMax + dx, box.yMax + dy};
    for (int32_t value : moved)
        if (value < -unwrappedLimit || value >= unwrappedLimit) return std::nullopt;
    return BoundingBox{static_cast<int16_t>(moved[0]), static_cast<int16_t>(moved[1]), static_cast<int16_t>(moved[2]),
                       static_cast<int16_t>(moved[3])};
}
// The box of an outline from the box of its on-curve points and a box
// holding its off-curve points (inverted when there are none), when the
// on-curve points give it as OutlineBox says; null otherwise.
std::optional<BoundingBox> onCurveBox(const BoundingBox& onCurve, const BoundingBox& offCurve);
// The box of the true quadratic outline, all zero for an outline without
// contours.
inline BoundingBox outlineBounds(const Outline& outline) { return outlineBox(outline).box; }

// What the box of an outline becomes when the outline is moved by whole
// units, without walking it again. A curve extreme is truncated toward zero,
// so it does not move exactly with its points when its sign changes; an
// implied midpoint of odd sum does not either. The untruncated extremes move
// exactly, and truncation keeps their order, so the moved box is them moved,
// then truncated, as long as no midpoint changes sign and no sum wraps.
//
// The extremes are worked out with the outline moved by an origin; shifts are
// counted from there.
struct OutlineExtremes {
    struct Axis {
        ExactExtent extent;
        // The shifts along the axis that keep every midpoint of odd sum on
        // its side of zero.
        int32_t lowestShift;
        int32_t highestShift;
    };
    int16_t originX;
    int16_t originY;
    Axis x;
    Axis y;
    // The boxes of all points and of the on-curve points, which say whether
    // an outline built of moved outlines has the box of its on-curve points.
    BoundingBox points;
    BoundingBox onCurve;
};

// The extremes of the outline moved by (dx, dy); null for an outline without
// points or with a moved point beyond unwrappedLimit.
std::optional<OutlineExtremes> outlineExtremes(const Outline& outline, int16_t dx, int16_t dy);

// The boxes of outlines laid together: their outline box, and the boxes of
// their on-curve points and of all their points.
struct PlacedBoxes {
    BoundingBox box;
    BoundingBox onCurve;
    BoundingBox points;

    void include(const PlacedBoxes& other);
    // As outlineBox would give it for the outlines' points together.
    OutlineBox outlineBox() const { return {box, onCurveBox(onCurve, points).has_value()}; }
};

// The boxes of the outline of extremes moved by (dx, dy), exactly as walking the
// moved outline gives them; null when a point would leave unwrappedLimit or
// a midpoint change its sign of zero.
std::optional<PlacedBoxes> movedBoxes(const OutlineExtremes& extremes, int16_t dx, int16_t dy);

template <class Visit>
void SegmentIterator::withSegment(Visit&& visit) const {
    const GlyphPoint& current = at(current_);
    const GlyphPoint& next = at(following(current_));
    if (size_ == 1) {
        visit(PointSegment(current));
    } else if (current.onCurve) {
        if (next.onCurve) {
            visit(LineSegment(current, next));
        } else {
            const GlyphPoint& afterNext = at(following(following(current_)));
            visit(QuadraticSegment(current, next, afterNext.onCurve ? afterNext : midpoint(next, afterNext)));
        }
    } else {
        GlyphPoint start = midpoint(at(preceding(current_)), current);
        visit(QuadraticSegment(start, current, next.onCurve ? next : midpoint(current, next)));
    }
}

}  // namespace OpenType

#endif
