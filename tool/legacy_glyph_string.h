#ifndef TOOL_LEGACY_GLYPH_STRING_H
#define TOOL_LEGACY_GLYPH_STRING_H

#include <cstdint>
#include <vector>

#include "opentype/font/font.h"
#include "opentype/glyf/component.h"
#include "opentype/layout/glyph_string.h"
#include "util/shared_string.h"

// A glyph element that remembers the contour points of its last attachment,
// so that the composite can place it by TrueType point matching.
class LegacyGlyphElement : public OpenType::GlyphElement {
public:
    static constexpr uint16_t noPoint = 0xFFFF;

    LegacyGlyphElement(OpenType::GlyphId glyph, OpenType::LayoutFont* font) : OpenType::GlyphElement(glyph, font) {}
    ~LegacyGlyphElement() override;

    // Positioning by value record undoes a point-matched attachment.
    void adjustPosition(int16_t xPlacement, int16_t yPlacement, int16_t xAdvance, int16_t yAdvance) override;
    void attachTo(const OpenType::AnchorWithDevices& markAnchor, const OpenType::GlyphString::Iterator& basePosition,
                  const OpenType::AnchorWithDevices& baseAnchor) override;

    // This glyph's point named by the mark anchor, or noPoint.
    uint16_t childPoint() const noexcept { return childPoint_; }
    // The composite's point named by the base anchor, or noPoint.
    uint16_t parentPoint() const noexcept { return parentPoint_; }
    // Number of outline points of the elements before this one.
    uint16_t firstPoint() const noexcept { return firstPoint_; }
    void setFirstPoint(uint16_t firstPoint) noexcept { firstPoint_ = firstPoint; }

private:
    uint16_t childPoint_ = noPoint;
    uint16_t parentPoint_ = noPoint;
    uint16_t firstPoint_ = 0;
};

// The glyph string of one decomposition, turned into a composite glyph once
// the font's lookups have shaped it.
class LegacyGlyphString : public OpenType::GlyphString {
public:
    explicit LegacyGlyphString(OpenType::Font* font) : OpenType::GlyphString(font), font_(font) {}
    ~LegacyGlyphString() override;

    OpenType::GlyphElementPtr createElement(OpenType::GlyphId glyph) override;
    // Numbers the outline points as the composite will hold them.
    void substitutionsDone() override;

    // The advance of the shaped string, which the composite takes.
    uint16_t advance() const;
    // Adds the composite (or, when every glyph is empty, an empty glyph) with
    // the string's advance to the font and returns its index.
    OpenType::GlyphId buildComposite(const util::shared_string& name);

private:
    // Where the font tracks variations: how the pen position and each
    // component's offset vary.
    struct Variations {
        bool tracked;
        OpenType::VariationDeltas pen;
        std::vector<OpenType::VariationVector> offsets;
    };
    void makeComponent(LegacyGlyphElement& element, OpenType::ComponentList& components, uint16_t& pen, uint16_t total,
                       Variations& variations);

    // The glyphs are added to the font object itself.
    OpenType::Font* font_;
};

#endif
