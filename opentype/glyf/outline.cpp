#include "opentype/glyf/outline.h"

#include <iterator>
#include <utility>

#include "opentype/core/exception.h"

namespace OpenType {

namespace {

const std::vector<Contour> noContours;

}  // namespace

Outline::Outline(std::vector<Contour> contours)
    : contours_(util::make_counted<std::vector<Contour>>(std::move(contours))) {}

const std::vector<Contour>& Outline::contours() const { return contours_ ? *contours_ : noContours; }

uint32_t Outline::numPoints() const {
    uint32_t count = 0;
    for (const Contour& contour : contours()) count += static_cast<uint32_t>(contour.size());
    return count;
}

const GlyphPoint& Outline::point(uint32_t number) const {
    for (const Contour& contour : contours()) {
        if (number < contour.size()) return contour[number];
        number -= static_cast<uint32_t>(contour.size());
    }
    throw Exception("Invalid contour point index");
}

GlyphPoint& Outline::modifiablePoint(uint32_t number) {
    point(number);  // fails before detaching
    detach();
    return const_cast<GlyphPoint&>(point(number));
}

std::vector<Contour>& Outline::modifiableContours() {
    detach();
    return *contours_;
}

void Outline::append(Outline other) {
    if (other.empty()) return;
    if (empty()) {
        contours_ = std::move(other.contours_);
        return;
    }
    // Detaching first matters when both share one list: afterwards the other
    // holds it alone and may give it up.
    std::vector<Contour>& contours = modifiableContours();
    std::vector<Contour>& source = *other.contours_;
    if (other.shared())
        contours.insert(contours.end(), source.begin(), source.end());
    else
        contours.insert(contours.end(), std::make_move_iterator(source.begin()), std::make_move_iterator(source.end()));
}

void Outline::translate(int16_t dx, int16_t dy) {
    // Moving by nothing must not copy contours shared with a glyph.
    if (empty() || (dx == 0 && dy == 0)) return;
    for (Contour& contour : modifiableContours()) {
        for (GlyphPoint& point : contour) {
            point.x = static_cast<int16_t>(point.x + dx);
            point.y = static_cast<int16_t>(point.y + dy);
        }
    }
}

void Outline::detach() {
    if (!contours_)
        contours_ = util::make_counted<std::vector<Contour>>();
    else if (contours_.use_count() > 1)
        contours_ = util::make_counted<std::vector<Contour>>(*contours_);
}

}  // namespace OpenType
