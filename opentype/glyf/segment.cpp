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

// The untruncated extreme of a quadratic in one coordinate, when it lies
// inside the segment: start p, control q, end e.
std::optional<Fraction> interiorExtreme(int16_t p, int16_t q, int16_t e) {
    if (p == q) return std::nullopt;
    int32_t f = p - 2 * q + e;
    int32_t d = p - q;
    // The parameter of zero slope, d / f, must lie inside the segment.
    bool interior = (f > 0 && 0 < d && d < f) || (f < 0 && f <= d && d < 0);
    if (!interior) return std::nullopt;
    int32_t numerator = int32_t(p) * e - int32_t(q) * q;
    if (f < 0) return Fraction{-numerator, -f};
    return Fraction{numerator, f};
}

Extent quadraticExtent(int16_t p, int16_t q, int16_t e) {
    Extent extent{std::min(p, e), std::max(p, e)};
    std::optional<Fraction> extreme = interiorExtreme(p, q, e);
    if (!extreme) return extent;
    int16_t value = static_cast<int16_t>(extreme->numerator / extreme->denominator);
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

ExactExtent Segment::exactExtent(int16_t GlyphPoint::*axis) const {
    int16_t a = start().*axis;
    int16_t b = end().*axis;
    return {{std::min(a, b), 1}, {std::max(a, b), 1}};
}

ExactExtent QuadraticSegment::exactExtent(int16_t GlyphPoint::*axis) const {
    ExactExtent extent = Segment::exactExtent(axis);
    if (std::optional<Fraction> extreme = interiorExtreme(start_.*axis, control_.*axis, end_.*axis))
        extent.include({*extreme, *extreme});
    return extent;
}

void ExactExtent::include(const ExactExtent& other) {
    if (other.min < min) min = other.min;
    if (max < other.max) max = other.max;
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

namespace {

// The points moved by (dx, dy) into moved, and both boxes of them; null when
// a moved point lies beyond unwrappedLimit.
std::optional<OutlineExtremes> movedPointBoxes(const std::vector<GlyphPoint>& points, int16_t dx, int16_t dy,
                                               std::vector<GlyphPoint>& moved) {
    constexpr Fraction above{32767, 1};
    constexpr Fraction below{-32768, 1};
    constexpr int32_t anyShift = 1 << 30;
    OutlineExtremes extremes{dx, dy, {{above, below}, -anyShift, anyShift}, {{above, below}, -anyShift, anyShift},
                             {}, {}};
    const BoundingBox nothing;
    constexpr int32_t limit = unwrappedLimit;
    moved.clear();
    for (const GlyphPoint& point : points) {
        int32_t x = point.x + dx;
        int32_t y = point.y + dy;
        if (x < -limit || x >= limit || y < -limit || y >= limit) return std::nullopt;
        GlyphPoint placed{static_cast<int16_t>(x), static_cast<int16_t>(y), point.onCurve};
        moved.push_back(placed);
        BoundingBox own{placed.x, placed.y, placed.x, placed.y};
        extremes.points.include(own);
        extremes.onCurve.include(point.onCurve ? own : nothing);
    }
    return extremes;
}

// Narrows the moves of the axis to those that leave the sum of a and b, when
// odd, on its side of zero: halving truncates it toward zero.
void keepMidpoint(OutlineExtremes::Axis& axis, int32_t a, int32_t b) {
    int32_t sum = a + b;
    if (sum % 2 == 0) return;
    if (sum > 0)
        axis.lowestShift = std::max(axis.lowestShift, -(sum - 1) / 2);
    else
        axis.highestShift = std::min(axis.highestShift, (-sum - 1) / 2);
}

// Every midpoint the walk implies lies between two off-curve points next to
// each other.
void keepMidpoints(OutlineExtremes& extremes, const GlyphPoint* points, size_t count) {
    if (count < 2) return;
    for (size_t i = 0; i < count; ++i) {
        const GlyphPoint& a = points[i];
        const GlyphPoint& b = points[i + 1 == count ? 0 : i + 1];
        if (a.onCurve || b.onCurve) continue;
        keepMidpoint(extremes.x, a.x, b.x);
        keepMidpoint(extremes.y, a.y, b.y);
    }
}

bool keepsMidpoints(const OutlineExtremes::Axis& axis, int32_t shift) {
    return axis.lowestShift <= shift && shift <= axis.highestShift;
}

}  // namespace

std::optional<OutlineExtremes> outlineExtremes(const Outline& outline, int16_t dx, int16_t dy) {
    std::vector<GlyphPoint> moved;
    if (outline.numPoints() == 0) return std::nullopt;
    std::optional<OutlineExtremes> extremes = movedPointBoxes(outline.points(), dx, dy, moved);
    if (!extremes) return std::nullopt;
    uint32_t start = 0;
    for (uint32_t end : outline.contourEnds()) {
        const GlyphPoint* points = moved.data() + start;
        size_t count = end - start;
        start = end;
        keepMidpoints(*extremes, points, count);
        for (SegmentIterator walk(points, count); !walk.atEnd(); walk.next()) {
            walk.withSegment([&extremes](const Segment& segment) {
                extremes->x.extent.include(segment.exactExtent(&GlyphPoint::x));
                extremes->y.extent.include(segment.exactExtent(&GlyphPoint::y));
            });
        }
    }
    return extremes;
}

void PlacedBoxes::include(const PlacedBoxes& other) {
    box.include(other.box);
    onCurve.include(other.onCurve);
    points.include(other.points);
}

std::optional<PlacedBoxes> movedBoxes(const OutlineExtremes& extremes, int16_t dx, int16_t dy) {
    int32_t shiftX = dx - extremes.originX;
    int32_t shiftY = dy - extremes.originY;
    if (!keepsMidpoints(extremes.x, shiftX) || !keepsMidpoints(extremes.y, shiftY)) return std::nullopt;
    // The on-curve points lie among all points: moved, they stay within the
    // limit when all points do.
    std::optional<BoundingBox> points = movedWithinLimit(extremes.points, shiftX, shiftY);
    if (!points) return std::nullopt;
    BoundingBox box{extremes.x.extent.min.truncatedPlus(shiftX), extremes.y.extent.min.truncatedPlus(shiftY),
                    extremes.x.extent.max.truncatedPlus(shiftX), extremes.y.extent.max.truncatedPlus(shiftY)};
    return PlacedBoxes{box, *movedWithinLimit(extremes.onCurve, shiftX, shiftY), *points};
}

}  // namespace OpenType
