#ifndef TOOL_DESIGNED_VARIATIONS_H
#define TOOL_DESIGNED_VARIATIONS_H

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "opentype/variations/variation_deltas.h"
#include "tool/character_classes.h"
#include "tool/designed_placement.h"
#include "tool/placement_instance.h"

class GlyphNameList;
class LegacyGlyphString;
namespace OpenType {
class Font;
}

// Designed placement in a variable font: its moves, worked out at the default
// instance, are worked out again at each master, where the font's regions
// peak, and on a grid between the masters, and vary between them as the
// font's own deltas do. The difference at each point is solved into deltas
// the way variable fonts are built: the points of fewer axes first, each
// region's delta what its point still lacks once the deltas before it count
// there.
class DesignedVariations {
public:
    DesignedVariations(OpenType::Font& font, const GlyphNameList& names, const CharacterClasses& classes);

    // Gives the elements of a string that designed placement placed at the
    // default instance the variations that put them where it places them at
    // each master. False, the variations left as shaped, where the placement
    // makes other glyphs at a master. The string was shaped with features,
    // which may add to the shaping's those that give capitals the capital
    // forms of their marks.
    bool vary(LegacyGlyphString& string, const std::vector<uint32_t>& spelling, uint32_t character,
              const DesignedPlacement::Shaping& shaping, const std::vector<OpenType::Tag>& features);
    // Whether the moves follow the rules at the masters and corners: not in
    // a font of more of them than the budget allows, whose moves keep the
    // default instance's.
    bool followsTheMasters() const { return !masters_.empty(); }

private:
    struct Master {
        OpenType::Region region;
        // 0 at a master of the font or a corner; above, a point between them
        // where the rules run only to make the moves follow them more
        // closely than interpolation would, the finer the higher.
        unsigned level;
        std::unique_ptr<PlacementInstance> instance;
        std::unique_ptr<DesignedPlacement> placement;
    };
    // Where each element of a string ends: its offset and advance.
    struct Placed {
        int32_t x;
        int32_t y;
        int32_t advance;
    };
    // What an element's variations gain: the deltas that move it where the
    // placement puts it at each master.
    struct Moves {
        OpenType::VariationVector offset;
        OpenType::VariationDeltas advance;
    };

    // Where the placement puts each element at a master; none where it makes
    // other glyphs there.
    std::optional<std::vector<Placed>> placedAt(Master& master, const std::vector<OpenType::GlyphElement*>& elements,
                                                const std::vector<uint32_t>& spelling, uint32_t character,
                                                const DesignedPlacement::Shaping& shaping,
                                                const std::vector<OpenType::Tag>& features);
    std::vector<Moves> movesOf(const std::vector<OpenType::GlyphElement*>& elements,
                               const std::vector<std::optional<std::vector<Placed>>>& placed) const;
    // Whether some move takes a delta at a point of the level: it bends
    // between the points of the levels below.
    bool bendsAt(const std::vector<Moves>& moves, unsigned level) const;
    // The deltas, one per master's region, that add what the values (one per
    // master, beyond what the string's own variations give there) ask; none
    // at a master without a value.
    OpenType::VariationDeltas solved(const std::vector<std::optional<double>>& values) const;

    OpenType::Font& font_;
    std::vector<Master> masters_;
};

#endif
