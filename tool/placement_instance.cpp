/*
 * Puts a variable font's glyphs and shaped strings at one location of its design space. Outlines
 * and metrics are worked out on first request and kept by glyph id. Positions take their rounded
 * variation deltas once and then drop them. Strings made by InstanceGlyphString create elements
 * that locate themselves, both when made and after a glyph substitution, so a later pass over the
 * string adds only what lookups brought since.
 */
#include "tool/placement_instance.h"

#include <algorithm>
#include <utility>

#include "opentype/font/font.h"
#include "opentype/glyf/outline.h"
#include "opentype/layout/glyph_string.h"

namespace {

// A glyph's outline as an instance draws it, for measuring only.
class InstanceGlyph : public OpenType::Glyph {
public:
    InstanceGlyph(const util::shared_string& name, const OpenType::HorizontalMetric& metric, OpenType::Outline outline)
        : OpenType::Glyph(name, metric), outline_(std::move(outline)) {
        // Run in the body because outline_ is set by then and virtual calls reach this class's
        // points().
        calculateBounds();
    }

    bool isEmpty() const override { return outline_.empty(); }
    OpenType::Outline points() const override { return outline_; }

private:
    OpenType::Outline outline_;
};

// Every glyph it takes, the first included, has its advance at the instance.
class InstanceGlyphElement : public LegacyGlyphElement {
public:
    InstanceGlyphElement(OpenType::GlyphId glyph, OpenType::LayoutFont* font, const PlacementInstance& instance)
        : LegacyGlyphElement(glyph, font), instance_(instance) {
        // A virtual call from the base constructor would not reach the override below, so the
        // first glyph is located here.
        instance_.locate(*this);
    }
    ~InstanceGlyphElement() override = default;

    void setGlyphId(OpenType::GlyphId glyph) override {
        LegacyGlyphElement::setGlyphId(glyph);
        instance_.locate(*this);
    }

private:
    const PlacementInstance& instance_;
};

}  // namespace

int32_t PlacementInstance::moved(const OpenType::VariationDeltas& deltas) const {
    return OpenType::roundedDelta(OpenType::deltaAt(deltas, font_.variationRegions(), location_));
}

OpenType::GlyphPtr PlacementInstance::glyph(OpenType::GlyphId glyph) {
    auto found = glyphs_.find(glyph);
    if (found != glyphs_.end()) return found->second;
    OpenType::Outline outline = font_.outlineAt(glyph, location_);
    OpenType::HorizontalMetric metric = font_.metricAt(glyph, location_, outline);
    // The outline is moved only now, after metricAt has read it.
    OpenType::GlyphPtr drawn =
        util::make_counted<InstanceGlyph>(font_.glyph(glyph)->name(), metric, std::move(outline));
    return glyphs_.emplace(glyph, drawn).first->second;
}

void PlacementInstance::locate(OpenType::GlyphString& string) const {
    for (const OpenType::GlyphElementPtr& element : string.elements()) locate(*element);
}

void PlacementInstance::locate(OpenType::GlyphElement& element) const {
    OpenType::Coordinates offset = element.offset();
    element.setOffset({static_cast<int16_t>(offset.x + moved(element.offsetVariation().x)),
                       static_cast<int16_t>(offset.y + moved(element.offsetVariation().y))});
    // The advance is unsigned: 10 with a delta of -25 would wrap to 65521, so it stops at 0.
    element.setAdvance(static_cast<uint16_t>(std::max(0, element.advance() + moved(element.advanceVariation()))));
    // PlacementGlyphs::parts locates strings whose elements have already located themselves;
    // deltas left here would be added twice.
    element.setVariation({}, {});
}

InstanceGlyphString::~InstanceGlyphString() = default;

OpenType::GlyphElementPtr InstanceGlyphString::createElement(OpenType::GlyphId glyph) {
    return util::make_counted<InstanceGlyphElement>(glyph, font(), instance_);
}
