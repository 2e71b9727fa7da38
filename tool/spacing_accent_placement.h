#ifndef TOOL_SPACING_ACCENT_PLACEMENT_H
#define TOOL_SPACING_ACCENT_PLACEMENT_H

#include <vector>

#include "tool/placement_parts.h"

class CharacterClasses;
class GreekPlacement;
struct PlacementMeasures;

// The designed placement of a spacing accent, a space followed by marks:
// the marks' ink in an advance of its own.
class SpacingAccentPlacement {
public:
    SpacingAccentPlacement(PlacementGlyphs& glyphs, const CharacterClasses& classes, const PlacementMeasures& measures,
                           GreekPlacement& greek)
        : glyphs_(glyphs), classes_(classes), measures_(measures), greek_(greek) {}

    // Places the parts where they are a spacing accent; false where not.
    bool place(std::vector<Part>& parts, bool greek);

private:
    // A Greek spacing accent of two marks made of the font's spacing accents
    // for each; false where the font lacks one of them.
    bool placeSpacingPair(std::vector<Part>& parts);

    PlacementGlyphs& glyphs_;
    const CharacterClasses& classes_;
    const PlacementMeasures& measures_;
    GreekPlacement& greek_;
};

#endif
