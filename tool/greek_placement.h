#ifndef TOOL_GREEK_PLACEMENT_H
#define TOOL_GREEK_PLACEMENT_H

#include <cstdint>
#include <optional>
#include <vector>

#include "tool/placement_parts.h"

struct PlacementMeasures;

// The designed placement's Greek conventions: a capital's iota written after
// it, its accents on its left, and a breathing beside an oxia or varia.
class GreekPlacement {
public:
    GreekPlacement(PlacementGlyphs& glyphs, const PlacementMeasures& measures) : glyphs_(glyphs), measures_(measures) {}

    static bool isGreek(uint32_t codePoint);
    // The marks with ink that go left of a Greek capital, and the dialytika
    // where asked for.
    static std::vector<Part*> accentsOf(std::vector<Part>& parts, bool withDialytika = false);

    void takeAdscript(std::vector<Part>& parts);
    bool placeCapitalAccent(std::vector<Part>& parts);
    bool takeSmallLetterSpacingForm(std::vector<Part>& parts);
    void separateBreathingAndAccent(std::vector<Part>& parts);

    // Sets a breathing and an oxia or varia among the accents side by side;
    // false where they are not both there.
    bool arrangeSideBySide(const std::vector<Part*>& accents, bool levelTops);
    int32_t accentTopBesideCapitals(int32_t height, std::optional<int32_t> capital = std::nullopt);

private:
    std::optional<int32_t> takeSpacingForm(std::vector<Part>& parts, std::vector<Part*>& accents);

    PlacementGlyphs& glyphs_;
    const PlacementMeasures& measures_;
};

#endif
