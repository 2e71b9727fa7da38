#include "opentype/glyf/segment.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace OpenType {

namespace {

// Extent of a quadratic in one coordinate: start p, control q, end e.
struct Extent {
    int16_t min;
    int16_t max;
};

Extent quadraticExtent(int16_t p, int16_t q, int16_t e) {
    Extent extent{std::min(p, e), std::max(p, e)};
    if (p == q) return extent;
    int32_t f = p - 2 * q + e;
    int32_t d = p - q;
    // The parameter of zero slope, d / f, must lie inside the segment.
    bool interior = (f > 0 && 0 < d && d < f) || (f < 0 && f <= d && d < 0);
    if (!interior) return extent;
    int16_t value = static_cast<int16_t>((int32_t(p) * e - int32_t(q) * q) / f);
    if (value <= extent.min)
        extent.min = value;
    else
        extent.max = value;
    return extent;
}

}  // namespace

// Most outlines put an on-curve point at every extreme. When every off-curve
// point lies within the box of the on-curve points, no piece of the outline
// leaves that box: a quadratic piece, its extreme truncated toward zero
// included, stays within the box of its three points, and the midpoint of two
// points within the box lies within it as long as no sum wraps, which
// coordinates within 16384 of zero rule out. Every on-curve point begins a
// piece, so the box is the outline's box.
std::optional<BoundingBox> onCurveBox(const BoundingBox& box, const BoundingBox& off) {
    constexpr int16_t limit = unwrappedLimit;
    if (box.xMin > box.xMax || box.xMin < -limit || box.yMin < -limit || box.xMax >= limit || box.yMax >= limit)
        return std::nullopt;
    if (off.xMin < box.xMin || off.xMax > box.xMax || off.yMin < box.yMin || off.yMax > box.yMax) return std::nullopt;
    return box;
}

namespace {

// onCurveBox from the points: one pass collects both boxes.
std::optional<BoundingBox> pointsOnCurveBox(const std::vector<GlyphPoint>& points) {
    // The box of all points holds the off-curve points. Both boxes stay in
    // locals: a box picked by each point would be loaded and stored each time.
    BoundingBox all;
    BoundingBox onCurve;
    const BoundingBox nothing;
    for (const GlyphPoint& point : points) {
        BoundingBox own{point.x, point.y, point.x, point.y};
        all.include(own);
        onCurve.include(point.onCurve ? own : nothing);
    }
    return onCurveBox(onCurve, all);
}

}  // namespace

void BoundingBox::include(const BoundingBox& other) {
    xMin = std::min(xMin, other.xMin);
    yMin = std::min(yMin, other.yMin);
    xMax = std::max(xMax, other.xMax);
    yMax = std::max(yMax, other.yMax);
}

BoundingBox PointSegment::bounds() const { return {point_.x, point_.y, point_.x, point_.y}; }

BoundingBox LineSegment::bounds() const {
    return {std::min(start_.x, end_.x), std::min(start_.y, end_.y), std::max(start_.x, end_.x),
            std::max(start_.y, end_.y)};
}

BoundingBox QuadraticSegment::bounds() const {
    Extent x = quadraticExtent(start_.x, control_.x, end_.x);
    Extent y = quadraticExtent(start_.y, control_.y, end_.y);
    return {x.min, y.min, x.max, y.max};
}

SegmentIterator::SegmentIterator(const GlyphPoint* points, size_t count)
    : points_(points), size_(count), start_(0), finished_(count == 0) {
    if (size_ > 1 && !at(0).onCurve && at(size_ - 1).onCurve) start_ = 1;
    current_ = start_;
}

void SegmentIterator::next() {
    bool wasOnCurve = at(current_).onCurve;
    current_ = following(current_);
    if (wasOnCurve && !at(current_).onCurve) current_ = following(current_);
    finished_ = current_ == start_;
}

GlyphPoint midpoint(const GlyphPoint& a, const GlyphPoint& b) {
    // Sums wrap at 16 bits before halving; the division truncates toward zero.
    int16_t x = static_cast<int16_t>(a.x + b.x);
    int16_t y = static_cast<int16_t>(a.y + b.y);
    return {static_cast<int16_t>(x / 2), static_cast<int16_t>(y / 2), true};
}

OutlineBox outlineBox(const Outline& outline) {
    if (outline.empty()) return {{0, 0, 0, 0}, false};
    if (std::optional<BoundingBox> box = pointsOnCurveBox(outline.points())) return {*box, true};
    BoundingBox box;
    outline.forEachContour([&box](const GlyphPoint* points, size_t count) {
        for (SegmentIterator walk(points, count); !walk.atEnd(); walk.next())
            walk.withSegment([&box](const Segment& segment) { box.include(segment.bounds()); });
    });
    return {box, false};
}

}  // namespace OpenType
