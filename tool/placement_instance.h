#ifndef TOOL_PLACEMENT_INSTANCE_H
#define TOOL_PLACEMENT_INSTANCE_H

#include <map>

#include "opentype/core/types.h"
#include "opentype/glyf/glyph.h"
#include "opentype/variations/variation_deltas.h"
#include "tool/legacy_glyph_string.h"

namespace OpenType {
class Font;
class GlyphString;
}  // namespace OpenType

// A variable font at one location of its design space, as designed placement
// measures an instance there: its glyphs' outlines and metrics, and shaped
// strings with the variations of their positions spent.
class PlacementInstance {
public:
    PlacementInstance(OpenType::Font& font, OpenType::Location location)
        : font_(font), location_(std::move(location)) {}
    PlacementInstance(const PlacementInstance&) = delete;
    PlacementInstance& operator=(const PlacementInstance&) = delete;

    const OpenType::Location& location() const { return location_; }
    // How far a position varying so has moved at the location, rounded.
    int32_t moved(const OpenType::VariationDeltas& deltas) const;

    // The glyph as drawn at the location.
    OpenType::GlyphPtr glyph(OpenType::GlyphId glyph);
    // Moves each element of a shaped string by its variations at the location
    // and leaves it without them: a string put there stays there.
    void locate(OpenType::GlyphString& string) const;
    void locate(OpenType::GlyphElement& element) const;

private:
    OpenType::Font& font_;
    OpenType::Location location_;
    std::map<OpenType::GlyphId, OpenType::GlyphPtr> glyphs_;
};

// A string shaped for designed placement at an instance: a glyph the placement
// substitutes takes its advance there.
class InstanceGlyphString : public LegacyGlyphString {
public:
    InstanceGlyphString(OpenType::Font* font, const PlacementInstance& instance)
        : LegacyGlyphString(font), instance_(instance) {}
    ~InstanceGlyphString() override;

    OpenType::GlyphElementPtr createElement(OpenType::GlyphId glyph) override;

private:
    const PlacementInstance& instance_;
};

#endif
