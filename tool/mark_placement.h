#ifndef TOOL_MARK_PLACEMENT_H
#define TOOL_MARK_PLACEMENT_H

#include <vector>

#include "opentype/core/types.h"
#include "tool/placement_parts.h"

class CharacterClasses;
struct PlacementMeasures;

// The designed placement of the marks on letters of any script: the forms
// the font draws for some letters (the caron in apostrophe form, capital
// forms), and the marks the lookups left on one spot or did not place.
class MarkPlacement {
public:
    MarkPlacement(PlacementGlyphs& glyphs, const CharacterClasses& classes, const PlacementMeasures& measures)
        : glyphs_(glyphs), classes_(classes), measures_(measures) {}

    bool placeApostropheCaron(std::vector<Part>& parts);
    void stackMarksOnOneSpot(std::vector<Part>& parts);
    void takeCapitalForms(std::vector<Part>& parts);
    void placeOpenMarks(std::vector<Part>& parts);

private:
    OpenType::GlyphId apostropheCaron();
    // The font's capital form of a mark's glyph, by name; 0 when it has none.
    OpenType::GlyphId capitalForm(const Part& mark);

    PlacementGlyphs& glyphs_;
    const CharacterClasses& classes_;
    const PlacementMeasures& measures_;
};

#endif
