#include "tool/spacing_accent_placement.h"

#include <algorithm>
#include <utility>

#include "opentype/layout/glyph_string.h"
#include "tool/character_classes.h"
#include "tool/greek_placement.h"
#include "tool/placement_measures.h"

// The marks' ink stands in an advance of its own, with the side bearings of
// the font's spacing accents, instead of hanging over the character before.
bool SpacingAccentPlacement::place(std::vector<Part>& all, bool greek) {
    constexpr uint32_t space = 0x0020;
    if (all.size() < 2 || all[0].codePoint != space) return false;
    for (size_t i = 1; i < all.size(); ++i)
        if (!all[i].mark) return false;
    // A breathing and an oxia or varia stand side by side, as beside capitals.
    bool sideBySide = greek && greek_.arrangeSideBySide(GreekPlacement::accentsOf(all), true);
    Ink marks;
    for (size_t i = 1; i < all.size(); ++i) marks.include(all[i].ink);
    if (marks.empty) return false;
    int32_t total = 0;
    for (const Part& part : all) total += part.element->advance();
    // The accent stands as its first mark is drawn, for small letters, where
    // anchors on the space may have raised it.
    Ink drawn = glyphs_.inkOf(all[1].element->glyphId(), 0, 0);
    int32_t rise = drawn.empty || all[1].ink.empty ? 0 : drawn.bottom - all[1].ink.bottom;
    if (measures_.accentShift) {
        // The first mark moves as the font's own spacing accents are moved
        // from their marks, the others keep their places on it; a pair side
        // by side is centred where the first alone would be.
        int32_t widening = measures_.accentShift->advance - total;
        all[0].shift(0, 0, widening);
        const Ink& moved = sideBySide ? marks : all[1].ink;
        int32_t dx = (drawn.left + drawn.right - moved.left - moved.right) / 2 + measures_.accentShift->shift;
        if (all[1].ink.empty) dx = measures_.accentShift->shift - all[1].pen;
        for (size_t i = 1; i < all.size(); ++i)
            all[i].moveInk(all[i].ink.left + dx - widening, all[i].ink.bottom + rise);
        return true;
    }
    auto centredIn = [&](int32_t advance) {
        int32_t bearing = std::max(0, (advance - marks.width()) / 2);
        return std::make_pair(bearing, bearing);
    };
    std::pair<int32_t, int32_t> bearings = measures_.accentBearings.value_or(centredIn(total));
    // Greek spacing accents are drawn for capitals: as high as the accents
    // beside them, in an advance like the font's spacing tonos.
    if (greek && !CharacterClasses::goesBelow(classes_.combiningClass(all[1].codePoint))) {
        if (measures_.tonosAdvance) bearings = centredIn(*measures_.tonosAdvance);
        rise = greek_.accentTopBesideCapitals(marks.height()) - marks.top;
    }
    int32_t advance = bearings.first + marks.width() + bearings.second;
    int32_t widening = advance - total;
    all[0].shift(0, 0, widening);
    // The marks' pens move with the space's advance.
    for (size_t i = 1; i < all.size(); ++i)
        all[i].moveInk(all[i].ink.left + bearings.first - marks.left - widening, all[i].ink.bottom + rise);
    return true;
}
