/*
 * Lays out a shaped glyph string as the components of one composite glyph and adds that glyph to
 * the font. Elements placed by plain anchors or value records become components with an offset,
 * while those attached by contour points become components matched point to point.
 * substitutionsDone has to run before attachTo, which adds the base element's first point number
 * to the anchor's point. buildComposite comes last and walks the elements in string order,
 * carrying the pen position and, where the font tracks them, its variations.
 */
#include "tool/legacy_glyph_string.h"

#include "opentype/font/font.h"
#include "opentype/glyf/composite_glyph.h"
#include "opentype/glyf/glyph.h"
#include "opentype/layout/anchor.h"

namespace {

// The cast is unchecked and holds only for elements that createElement made.
LegacyGlyphElement& legacy(OpenType::GlyphElement& element) { return static_cast<LegacyGlyphElement&>(element); }

}  // namespace

LegacyGlyphElement::~LegacyGlyphElement() = default;

void LegacyGlyphElement::adjustPosition(int16_t xPlacement, int16_t yPlacement, int16_t xAdvance, int16_t yAdvance) {
    // A point-matched component carries no offset, so keeping the points would lose this
    // adjustment.
    childPoint_ = parentPoint_ = noPoint;
    OpenType::GlyphElement::adjustPosition(xPlacement, yPlacement, xAdvance, yAdvance);
}

void LegacyGlyphElement::attachTo(const OpenType::AnchorWithDevices& markAnchor,
                                  const OpenType::GlyphString::Iterator& basePosition,
                                  const OpenType::AnchorWithDevices& baseAnchor) {
    OpenType::GlyphElement::attachTo(markAnchor, basePosition, baseAnchor);
    childPoint_ = static_cast<uint16_t>(markAnchor.anchor.contourPoint());
    parentPoint_ = static_cast<uint16_t>(baseAnchor.anchor.contourPoint());
    // Both points or neither: with only one named, the mark falls back to the element's offset.
    // The parent point is renumbered for the composite, so point 3 of a base whose first point is
    // 40 becomes 43, while the child point keeps its own glyph's numbering.
    if (childPoint_ == noPoint || parentPoint_ == noPoint) {
        childPoint_ = parentPoint_ = noPoint;
    } else {
        // Every element of this string is a LegacyGlyphElement.
        parentPoint_ = static_cast<uint16_t>(parentPoint_ + legacy(*basePosition).firstPoint());
    }
}

LegacyGlyphString::~LegacyGlyphString() = default;

OpenType::GlyphElementPtr LegacyGlyphString::createElement(OpenType::GlyphId glyph) {
    return util::make_counted<LegacyGlyphElement>(glyph, font());
}

void LegacyGlyphString::substitutionsDone() {
    // Glyphs of 40, 0 and 12 points start at 0, 40 and 40. A glyph exchanged later for one with
    // another point count leaves the numbers after it stale.
    uint16_t points = 0;
    for (const OpenType::GlyphElementPtr& element : elements()) {
        legacy(*element).setFirstPoint(points);
        points = static_cast<uint16_t>(points + font()->glyph(element->glyphId())->numPoints());
    }
}

uint16_t LegacyGlyphString::advance() const {
    uint16_t total = 0;
    for (const OpenType::GlyphElementPtr& element : elements())
        total = static_cast<uint16_t>(total + element->advance());
    return total;
}

OpenType::GlyphId LegacyGlyphString::buildComposite(const util::shared_string& name) {
    OpenType::FontErrorContext context(*font_);
    // Needed before the loop, since each element's advance is compared with the whole while the
    // pen is still under way.
    uint16_t total = advance();
    uint16_t pen = 0;
    OpenType::ComponentList components;
    Variations variations{font_->tracksVariations(), {}, {}};
    // Room for the phantom points that follow the components in 'gvar'.
    if (variations.tracked) variations.offsets.reserve(elements().size() + 4);
    for (const OpenType::GlyphElementPtr& element : elements())
        makeComponent(legacy(*element), components, pen, total, variations);

    OpenType::HorizontalMetric metric{pen, 0};
    OpenType::GlyphPtr glyph;
    if (components.empty()) {
        glyph = util::make_counted<OpenType::Glyph>(name, metric);
    } else {
        // The bearing is read from the built composite, so it starts with 0 and has its metric set
        // again.
        auto composite = util::make_counted<OpenType::CompositeGlyph>(name, metric, components);
        metric.leftSideBearing = composite->bearingShift();
        composite->setMetric(metric);
        glyph = composite;
    }
    OpenType::GlyphId index = font_->addGlyph(glyph);
    if (variations.tracked) font_->setGlyphVariation(index, std::move(variations.offsets), std::move(variations.pen));
    return index;
}

void LegacyGlyphString::makeComponent(LegacyGlyphElement& element, OpenType::ComponentList& components, uint16_t& pen,
                                      uint16_t total, Variations& variations) {
    OpenType::GlyphPtr glyph = font_->glyph(element.glyphId());
    if (!glyph->isEmpty()) {
        // The glyph that carries the whole width unshifted lends the composite
        // its metrics: normally the base letter, when marks have no advance.
        bool carriesWidth = total != 0 && element.advance() == total && element.offset().x == 0;
        using Component = OpenType::GlyphComponent;
        // With a base of 600 and marks of 0, the base matches the total of 600; with advances of
        // 600 and 300, neither matches 900. A total of 0 is ruled out because every glyph without
        // advance would match it.
        uint32_t flags =
            carriesWidth ? Component::ROUND_XY_TO_GRID | Component::USE_MY_METRICS : Component::ROUND_XY_TO_GRID;
        OpenType::Transform identity;
        if (element.childPoint() == LegacyGlyphElement::noPoint) {
            // Subtracting the bearing shift puts the glyph's left side
            // bearing, not its outline minimum, at the pen position.
            OpenType::Translation offset{static_cast<int16_t>(element.offset().x + pen - glyph->bearingShift()),
                                         element.offset().y};
            // With the pen at 600, an x offset of -350 and a bearing shift of 20, the component
            // moves by 230.
            components.push_back(
                util::make_counted<OpenType::OffsetComponent>(font_, element.glyphId(), flags, identity, offset));
            if (variations.tracked) {
                const OpenType::VariationVector& moves = element.offsetVariation();
                variations.offsets.push_back(
                    {moves.x + variations.pen - font_->bearingShiftVariation(element.glyphId()), moves.y});
            }
        } else {
            // Point matching follows the points wherever they move.
            components.push_back(util::make_counted<OpenType::PointComponent>(
                font_, element.glyphId(), flags, identity, element.parentPoint(), element.childPoint()));
            // An empty entry keeps the offsets in step with the components, one for one.
            if (variations.tracked) variations.offsets.emplace_back();
        }
    }
    // Empty glyphs such as spaces add no component but still move the pen.
    pen = static_cast<uint16_t>(pen + element.advance());
    variations.pen += element.advanceVariation();
}
