#include "tool/spacing_accent_placement.h"

#include <algorithm>
#include <utility>

#include "opentype/font/font.h"
#include "opentype/glyf/glyph.h"
#include "opentype/layout/glyph_string.h"
#include "tool/character_classes.h"
#include "tool/greek_placement.h"
#include "tool/placement_measures.h"

namespace {

// The spacing accents of the Greek marks, in the order fonts are likelier to
// have them.
struct SingleSpacingAccent {
    uint32_t mark;
    uint32_t spacing[2];
};
constexpr SingleSpacingAccent singleSpacingAccents[] = {
    {0x0313, {0x1FBF, 0x1FBD}}, {0x0314, {0x1FFE, 0}}, {0x0301, {0x1FFD, 0x0384}},
    {0x0300, {0x1FEF, 0x0060}}, {0x0342, {0x1FC0, 0}}, {0x0308, {0x00A8, 0}},
};

}  // namespace

// Fonts that draw their Greek spacing accents of two marks build them of the
// spacing accents of each, where the font draws those: a breathing beside an
// oxia or varia, the pair centred where the breathing is drawn, or a mark
// over the dialytika or the breathing, clear of it by half the gap the font's
// anchors leave over a letter. They take the advance of the first.
bool SpacingAccentPlacement::placeSpacingPair(std::vector<Part>& all) {
    if (all.size() != 3) return false;
    OpenType::GlyphId singles[2] = {0, 0};
    for (size_t i = 0; i < 2; ++i)
        for (const SingleSpacingAccent& single : singleSpacingAccents)
            for (uint32_t spacing : single.spacing)
                if (singles[i] == 0 && single.mark == all[i + 1].codePoint && spacing != 0)
                    singles[i] = glyphs_.glyphOf(spacing);
    for (OpenType::GlyphId single : singles)
        if (single == 0 || glyphs_.inkOf(single, 0, 0).empty) return false;
    if (laterPointsNamed(all, 0)) return false;
    for (size_t i = 1; i < 3; ++i) {
        Part& part = all[i];
        part.element->setGlyphId(singles[i - 1]);
        part.shift(0, 0, -int32_t(part.element->advance()));
        OpenType::Coordinates offset = part.element->offset();
        part.ink = glyphs_.inkOf(singles[i - 1], part.pen + offset.x, offset.y);
    }
    int32_t total = 0;
    for (const Part& part : all) total += part.element->advance();
    int32_t widening = int32_t(glyphs_.glyphAt(singles[0])->metric().advanceWidth) - total;
    all[0].shift(0, 0, widening);
    // Each stands as it is drawn; the marks' pens moved with the widening.
    for (size_t i = 1; i < 3; ++i) {
        Ink drawn = glyphs_.inkOf(singles[i - 1], 0, 0);
        all[i].moveInk(drawn.left - widening, drawn.bottom);
    }
    Part &first = all[1], &second = all[2];
    std::vector<Part*> accents = GreekPlacement::accentsOf(all);
    int32_t centre = (first.ink.left + first.ink.right) / 2;
    if (greek_.arrangeSideBySide(accents, true)) {
        int32_t dx = centre - (first.ink.left + second.ink.right) / 2;
        first.moveInk(first.ink.left + dx, first.ink.bottom);
        second.moveInk(second.ink.left + dx, second.ink.bottom);
    } else {
        second.moveInk(second.ink.left, std::max(second.ink.bottom, first.ink.top + measures_.gapAbove / 2));
    }
    return true;
}

// The marks' ink stands in an advance of its own, with the side bearings of
// the font's spacing accents, instead of hanging over the character before.
bool SpacingAccentPlacement::place(std::vector<Part>& all, bool greek) {
    constexpr uint32_t space = 0x0020;
    if (all.size() < 2 || all[0].codePoint != space) return false;
    for (size_t i = 1; i < all.size(); ++i)
        if (!all[i].mark) return false;
    if (greek && placeSpacingPair(all)) return true;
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
    // Designers draw the spacing acute as their grave mirrored (Charis SIL,
    // Gentium Plus, DejaVu): in its advance, as far from the right.
    constexpr uint32_t acute = 0x0301;
    if (!greek && all.size() == 2 && all[1].codePoint == acute && measures_.grave) {
        int32_t left = measures_.grave->advance - measures_.grave->middle - marks.width() / 2;
        bearings = std::make_pair(left, measures_.grave->advance - left - marks.width());
    }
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
