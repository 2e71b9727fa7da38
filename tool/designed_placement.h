#ifndef TOOL_DESIGNED_PLACEMENT_H
#define TOOL_DESIGNED_PLACEMENT_H

#include <cstdint>
#include <optional>
#include <vector>

#include "tool/character_classes.h"
#include "tool/greek_placement.h"
#include "tool/mark_placement.h"
#include "tool/placement_measures.h"
#include "tool/placement_parts.h"
#include "tool/spacing_accent_placement.h"

class GlyphNameList;
class LegacyGlyphString;
class PlacementInstance;
namespace OpenType {
class Font;
}

// Where the composites' components go after shaping: as the font's lookups
// put them (shaped), or, where the lookups leave the case open, as type
// designers draw the precomposed characters (designed).
enum class Placement { shaped, designed };

// The placement a QUILVANE_PLACEMENT value names: unset, empty or "shaped" is
// shaped, "designed" is designed; any other value names none.
std::optional<Placement> placementNamed(const char* name);

// The designed placement of one font: after shaping, it moves what no lookup
// placed and follows the conventions that lookups cannot express. What a
// lookup attached stays where it is, except where a convention puts a whole
// accent elsewhere (spacing accents, accented Greek capitals).
class DesignedPlacement {
public:
    // With an instance, it places as at that instance of a variable font.
    DesignedPlacement(OpenType::Font& font, const GlyphNameList& names, CharacterClasses classes,
                      PlacementInstance* instance = nullptr);
    // The rules hold references to its glyphs, classes and measures.
    DesignedPlacement(const DesignedPlacement&) = delete;
    DesignedPlacement& operator=(const DesignedPlacement&) = delete;

    using Shaping = PlacementShaping;

    // The code points to shape for a character: its decomposition, but for
    // the conventions that spell a character with other marks than Unicode
    // decomposes it into, where the font has them.
    std::vector<uint32_t> spelling(uint32_t character, const std::vector<uint32_t>& decomposition) const;
    // The features to shape a spelling with: the shaping's, and for a
    // capital the font's 'case' feature where that gives its marks their
    // capital forms.
    const std::vector<OpenType::Tag>& features(const std::vector<uint32_t>& spelling, const Shaping& shaping);

    // Places the components of a string shaped from the decomposition of
    // character; the first string also measures the font as shaping puts its
    // marks.
    void apply(LegacyGlyphString& string, const std::vector<uint32_t>& decomposition, uint32_t character,
               const Shaping& shaping);

private:
    CharacterClasses classes_;
    PlacementGlyphs glyphs_;
    bool measured_ = false;
    PlacementMeasures measures_;
    GreekPlacement greek_;
    SpacingAccentPlacement spacingAccents_;
    MarkPlacement marks_;
    std::vector<OpenType::Tag> withCapitalForms_;
};

#endif
