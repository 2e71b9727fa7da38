#ifndef OPENTYPE_GLYF_COMPOSITE_GLYPH_H
#define OPENTYPE_GLYF_COMPOSITE_GLYPH_H

#include <cstdint>
#include <memory>
#include <optional>

#include "opentype/core/exception.h"
#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/glyf/component.h"
#include "opentype/glyf/glyph.h"
#include "opentype/glyf/outline.h"
#include "opentype/glyf/segment.h"
#include "util/shared_string.h"

namespace OpenType {

class GlyphSource;

// A glyph made of other glyphs. Its outline and counts are worked out from
// its component glyphs on first use and kept: glyphs are only ever added to a
// font, never replaced, so once every component glyph exists the result
// cannot change. Keeping them makes a glyph that uses another many times, or
// is used by many, cost its number of components, not its number of paths
// down to the simple glyphs.
class CompositeGlyph : public Glyph {
public:
    // numberOfContours (-1) has been read; data stands after it. The
    // components find their glyphs in font.
    CompositeGlyph(GlyphSource* font, const util::shared_string& name, const HorizontalMetric& metric,
                   DataPointer& data);
    // A new glyph of the given components; its box is computed on first use.
    CompositeGlyph(const util::shared_string& name, const HorizontalMetric& metric, const ComponentList& components);

    void write(DataWriter& writer) override;
    void updateMaxp(GlyphStatisticsReceiver& maxp) override;
    bool isEmpty() const override;
    bool isComposite() const override;
    uint16_t numPoints() const override;
    uint16_t numContours() const override;
    const ComponentList* components() const override;
    Outline points() const override;
    uint16_t componentDepth() const override;

protected:
    OutlineBox measureOutline() const override;

private:
    std::optional<PlacedBoxes> boxesFromComponents() const;
    Outline assemble() const;
    // What maxp counts of the glyph, worked out from its components.
    struct Counts {
        uint16_t numPoints;
        uint16_t numContours;
        uint16_t componentDepth;
    };
    // Fails for a glyph of more points than TrueType can number.
    const Counts& counts() const;
    Exception tooManyPoints() const;
    uint16_t instructionSize() const;
    void readInstructions(DataPointer& data);
    void writeInstructions(DataWriter& writer) const;

    // The instructions as stored and written, a 16-bit length and then the
    // bytes, in one allocation; null when the glyph has none.
    std::unique_ptr<uint8_t[]> instructionRecord_;
    ComponentList components_;
    mutable std::optional<Counts> counts_;
    // Null until built: most composites are boxed from their components and
    // never assembled.
    mutable std::unique_ptr<const Outline> outline_;
};

}  // namespace OpenType

#endif
