#include "tool/placement_instance.h"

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
        PlacementInstance::locate(*this, instance_);
    }
    ~InstanceGlyphElement() override = default;

    void setGlyphId(OpenType::GlyphId glyph) override {
        LegacyGlyphElement::setGlyphId(glyph);
        PlacementInstance::locate(*this, instance_);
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
    OpenType::GlyphPtr drawn = util::make_counted<InstanceGlyph>(
        font_.glyph(glyph)->name(), font_.metricAt(glyph, location_), font_.outlineAt(glyph, location_));
    return glyphs_.emplace(glyph, drawn).first->second;
}

void PlacementInstance::locate(OpenType::GlyphString& string) const {
    for (const OpenType::GlyphElementPtr& element : string.elements()) locate(*element, *this);
}

void PlacementInstance::locate(OpenType::GlyphElement& element, const PlacementInstance& instance) {
    OpenType::Coordinates offset = element.offset();
    element.setOffset({static_cast<int16_t>(offset.x + instance.moved(element.offsetVariation().x)),
                       static_cast<int16_t>(offset.y + instance.moved(element.offsetVariation().y))});
    element.setAdvance(
        static_cast<uint16_t>(std::max(0, element.advance() + instance.moved(element.advanceVariation()))));
    element.setVariation({}, {});
}

InstanceGlyphString::~InstanceGlyphString() = default;

OpenType::GlyphElementPtr InstanceGlyphString::createElement(OpenType::GlyphId glyph) {
    return util::make_counted<InstanceGlyphElement>(glyph, font(), instance_);
}
