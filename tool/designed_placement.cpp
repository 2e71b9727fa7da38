/*
 * Turns a placement setting's text into a choice and runs the designed placement of one font's
 * composites. A character passes through three steps: its spelling may swap a cedilla for a comma,
 * the features to shape that spelling with are chosen, and after shaping the components are moved
 * by the Greek, spacing accent and mark rules. The rules share one set of measures, taken from the
 * first string placed.
 */
#include "tool/designed_placement.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "opentype/font/font.h"

std::optional<Placement> placementNamed(const char* name) {
    // A string_view cannot be made from a null pointer, so an unset value is read as empty text.
    std::string_view text = name != nullptr ? name : "";
    if (text.empty() || text == "shaped") return Placement::shaped;
    if (text == "designed") return Placement::designed;
    return std::nullopt;
}

// Members are initialized in the order the class declares them: classes_ must precede glyphs_,
// which reads it after the parameter was moved from, and greek_ must precede spacingAccents_.
DesignedPlacement::DesignedPlacement(OpenType::Font& font, const GlyphNameList& names, CharacterClasses classes,
                                     PlacementInstance* instance)
    : classes_(std::move(classes)),
      glyphs_(font, names, classes_, instance),
      greek_(glyphs_, measures_),
      spacingAccents_(glyphs_, classes_, measures_, greek_),
      marks_(glyphs_, classes_, measures_) {}

void DesignedPlacement::apply(LegacyGlyphString& string, const std::vector<uint32_t>& decomposition, uint32_t character,
                              const Shaping& shaping) {
    if (!measured_) {
        // Assigned in place, so the rules, which refer to this member, see the new values.
        measures_ = PlacementMeasures::of(glyphs_, classes_, shaping);
        measured_ = true;
    }
    std::vector<Part> all = glyphs_.parts(string, decomposition, classes_);
    if (spacingAccents_.place(all, GreekPlacement::isGreek(character))) return;
    greek_.takeAdscript(all);
    if (greek_.placeCapitalAccent(all)) {
        // A mark the lookups left open under the letter, as an iota, still
        // goes on it.
        marks_.placeOpenMarks(all);
        return;
    }
    if (marks_.placeApostropheCaron(all, shaping)) return;
    // Breathing and accent are separated only where no spacing form was taken.
    if (!greek_.takeSmallLetterSpacingForm(all)) greek_.separateBreathingAndAccent(all);
    marks_.stackMarksOnOneSpot(all);
    marks_.placeAsOverLatinCapitals(all, shaping);
    marks_.takeCyrillicForms(all);
    marks_.takeCapitalForms(all);
    marks_.placeOpenMarks(all);
    marks_.takePairForms(all);
}

const std::vector<OpenType::Tag>& DesignedPlacement::features(const std::vector<uint32_t>& spelling,
                                                              const Shaping& shaping) {
    if (spelling.empty() || !classes_.isCapital(spelling.front())) return shaping.features;
    std::optional<std::vector<OpenType::Tag>> features = marks_.withCapitalForms(spelling, shaping);
    if (!features) return shaping.features;
    // The returned reference is to this member, so a later call that finds capital forms
    // overwrites it.
    withCapitalForms_ = std::move(*features);
    return withCapitalForms_;
}

// Latvian and Livonian letters with a cedilla are drawn with a comma below
// instead, g with a turned comma above.
std::vector<uint32_t> DesignedPlacement::spelling(uint32_t character,
                                                  const std::vector<uint32_t>& decomposition) const {
    constexpr uint32_t cedilla = 0x0327, commaBelow = 0x0326, turnedCommaAbove = 0x0312;
    static constexpr uint32_t withComma[] = {0x0122, 0x0136, 0x0137, 0x013B, 0x013C, 0x0145, 0x0146, 0x0156, 0x0157};
    uint32_t comma = character == 0x0123 ? turnedCommaAbove : commaBelow;
    if (character != 0x0123 && std::find(std::begin(withComma), std::end(withComma), character) == std::end(withComma))
        return decomposition;
    // U+0136, decomposed as 004B 0327, becomes 004B 0326 if the font maps U+0326, and otherwise
    // keeps its cedilla.
    if (glyphs_.font().charToGlyph(comma) == 0) return decomposition;
    std::vector<uint32_t> result = decomposition;
    std::replace(result.begin(), result.end(), cedilla, comma);
    return result;
}
