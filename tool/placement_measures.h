#ifndef TOOL_PLACEMENT_MEASURES_H
#define TOOL_PLACEMENT_MEASURES_H

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "opentype/core/tag.h"

class CharacterClasses;
class PlacementGlyphs;
namespace OpenType {
class AlternateSelector;
}

// How the strings are shaped: their range's script, language and features,
// and the choice of alternates.
struct PlacementShaping {
    const OpenType::Tag& script;
    const OpenType::Tag& language;
    const std::vector<OpenType::Tag>& features;
    OpenType::AlternateSelector& selector;
};

// What the placement rules take from the font as a whole, measured once as
// shaping puts its marks.
struct PlacementMeasures {
    static PlacementMeasures of(PlacementGlyphs& glyphs, const CharacterClasses& classes,
                                const PlacementShaping& shaping);

    // The gaps that the font's anchors leave between a base and a mark.
    int32_t gapAbove = 0;
    int32_t gapBelow = 0;
    // The side bearings of the font's spacing accents.
    std::optional<std::pair<int32_t, int32_t>> accentBearings;
    // Where the font draws its spacing accents as its combining marks moved
    // right by one distance into one advance: that distance and advance.
    struct AccentShift {
        int32_t shift;
        int32_t advance;
    };
    std::optional<AccentShift> accentShift;
    // The font's spacing grave: its advance and the middle of its ink, which
    // a spacing acute mirrors.
    struct Grave {
        int32_t advance;
        int32_t middle;
    };
    std::optional<Grave> grave;
    // The top of the font's spacing tonos, where accents left of capitals go.
    std::optional<int32_t> tonosTop;
    std::optional<int32_t> tonosAdvance;
};

#endif
