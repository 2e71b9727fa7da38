/*
 * Reads and edits contour data held through a counted pointer, where null stands for an outline
 * without points. Each change goes through detach() before it writes, so it reaches only data that
 * this outline alone holds; moveFrom() relies on its callers for that.
 */
#include "opentype/glyf/outline.h"

#include <utility>

#include "opentype/core/exception.h"

namespace OpenType {

namespace {

// The accessors return references, so an outline without data needs lists that outlive the call.
const std::vector<GlyphPoint> noPoints;
const std::vector<uint32_t> noContours;

}  // namespace

Outline::Outline(std::vector<GlyphPoint> points, std::vector<uint32_t> contourEnds)
    : data_(util::make_counted<Data>(Data{std::move(points), std::move(contourEnds)})) {}

const std::vector<GlyphPoint>& Outline::points() const { return data_ ? data_->points : noPoints; }

const std::vector<uint32_t>& Outline::contourEnds() const { return data_ ? data_->contourEnds : noContours; }

const GlyphPoint& Outline::point(uint32_t number) const {
    if (number >= numPoints()) throw Exception("Invalid contour point index");
    return points()[number];
}

std::vector<GlyphPoint>& Outline::modifiablePoints() {
    detach();
    return data_->points;
}

std::vector<uint32_t>& Outline::modifiableContourEnds() {
    detach();
    return data_->contourEnds;
}

void Outline::append(const Outline& other, int16_t dx, int16_t dy) {
    if (other.empty()) return;
    if (empty()) {
        // Taking over the other's data copies no points; translate() detaches only if there is a
        // real move.
        data_ = other.data_;
        translate(dx, dy);
        return;
    }
    // Both may share one list: the other's is held on to while this one
    // detaches and grows.
    uint32_t offset = numPoints();
    // This extra reference raises the use count, so even when an outline is appended to itself,
    // detach() makes a copy and the insertion never reads from the vector it is growing.
    Outline source = other;
    detach();
    const Data& from = *source.data_;
    data_->points.insert(data_->points.end(), from.points.begin(), from.points.end());
    // Appending contour ends 3 and 6 to an outline of 4 points stores 7 and 10.
    for (uint32_t end : from.contourEnds) data_->contourEnds.push_back(offset + end);
    if (dx != 0 || dy != 0) moveFrom(offset, dx, dy);
}

void Outline::translate(int16_t dx, int16_t dy) {
    // Moving by nothing must not copy contours shared with a glyph.
    if (empty() || (dx == 0 && dy == 0)) return;
    detach();
    moveFrom(0, dx, dy);
}

void Outline::moveFrom(uint32_t first, int16_t dx, int16_t dy) {
    for (auto point = data_->points.begin() + first; point != data_->points.end(); ++point) {
        point->x = static_cast<int16_t>(point->x + dx);
        point->y = static_cast<int16_t>(point->y + dy);
    }
}

void Outline::detach() {
    if (!data_)
        data_ = util::make_counted<Data>();
    else if (data_.use_count() > 1)
        data_ = util::make_counted<Data>(*data_);
}

}  // namespace OpenType
