#ifndef TOOL_MARK_PLACEMENT_H
#define TOOL_MARK_PLACEMENT_H

#include <map>
#include <optional>
#include <vector>

#include "opentype/core/tag.h"
#include "opentype/core/types.h"
#include "tool/placement_parts.h"

class CharacterClasses;
struct PlacementMeasures;
struct PlacementShaping;

// The designed placement of the marks on letters of any script: the forms
// the font draws for some letters (the caron in apostrophe form, capital
// forms), and the marks the lookups left on one spot or did not place.
class MarkPlacement {
public:
    MarkPlacement(PlacementGlyphs& glyphs, const CharacterClasses& classes, const PlacementMeasures& measures)
        : glyphs_(glyphs), classes_(classes), measures_(measures) {}

    // The shaping's features and 'case', where the font's 'case' feature
    // gives the marks of a capital's spelling other forms and leaves the
    // capital as it is; nothing where it does not.
    std::optional<std::vector<OpenType::Tag>> withCapitalForms(const std::vector<uint32_t>& spelling,
                                                               const PlacementShaping& shaping);

    bool placeApostropheCaron(std::vector<Part>& parts, const PlacementShaping& shaping);
    void stackMarksOnOneSpot(std::vector<Part>& parts);
    void takePairForms(std::vector<Part>& parts);
    void takeCapitalForms(std::vector<Part>& parts);
    void takeCyrillicForms(std::vector<Part>& parts);
    void placeAsOverLatinCapitals(std::vector<Part>& parts, const PlacementShaping& shaping);
    void placeOpenMarks(std::vector<Part>& parts);

private:
    struct OverCapital {
        OpenType::GlyphId glyph;
        int32_t gap;
    };
    std::optional<OverCapital> overLatinCapital(uint32_t mark, const PlacementShaping& shaping);
    OpenType::GlyphId apostropheCaron(const std::vector<Part>& parts, const PlacementShaping& shaping);
    // The caron in apostrophe form that a feature shaping leaves out
    // substitutes after the letter; 0 when none does.
    OpenType::GlyphId substitutedCaron(const std::vector<Part>& parts, const PlacementShaping& shaping);
    bool isApostropheForm(OpenType::GlyphId glyph);
    // The font's glyph for two marks in a row, by name; 0 when it has none.
    OpenType::GlyphId pairForm(const Part& first, const Part& second, bool capital);
    std::vector<util::shared_string> stemsOf(const Part& mark);
    OpenType::GlyphId withCapitalSuffix(const util::shared_string& name);
    // The font's capital form of a mark's glyph, by name; 0 when it has none.
    OpenType::GlyphId capitalForm(const Part& mark);
    // The font's Cyrillic form of a mark's glyph, by name, for a capital
    // where capital is true; 0 when it has none.
    OpenType::GlyphId cyrillicForm(const Part& mark, bool& capital);
    void replaceMark(Part& mark, OpenType::GlyphId form, int32_t bottom);

    PlacementGlyphs& glyphs_;
    const CharacterClasses& classes_;
    const PlacementMeasures& measures_;
    // Whether the font has a 'case' feature, once asked.
    std::optional<bool> hasCaseFeature_;
    // What the lookups give each mark over A, once asked.
    std::map<uint32_t, std::optional<OverCapital>> overLatinCapital_;
};

#endif
