#include "tool/mark_placement.h"

#include <algorithm>
#include <optional>

#include "opentype/font/font.h"
#include "opentype/glyf/glyph.h"
#include "opentype/layout/glyph_string.h"
#include "tool/character_classes.h"
#include "tool/placement_measures.h"

namespace {

constexpr uint32_t caron = 0x030C;

// Attached marks touch their base: a cedilla.
bool touchesItsBase(uint8_t combiningClass) { return combiningClass == 202 || combiningClass == 214; }

constexpr uint8_t horn = 216;

bool alignsRight(uint8_t combiningClass) { return combiningClass == 222 || combiningClass == 232; }

constexpr uint8_t overlay = 1;

// The spacing accents whose names capital forms take.
struct SpacingName {
    uint32_t mark;
    const char* name;
};
constexpr SpacingName spacingNames[] = {
    {0x0300, "grave"},  {0x0301, "acute"},        {0x0302, "circumflex"}, {0x0303, "tilde"},
    {0x0304, "macron"}, {0x0306, "breve"},        {0x0307, "dotaccent"},  {0x0308, "dieresis"},
    {0x030A, "ring"},   {0x030B, "hungarumlaut"}, {0x030C, "caron"},
};

}  // namespace

// The caron in apostrophe form: the font's alternate caron, named as fonts
// name it, else its right single quotation mark.
OpenType::GlyphId MarkPlacement::apostropheCaron() {
    for (const char* name : {"caron.alt", "uni030C.alt", "caroncomb.alt", "caron.salt", "uni030C.salt", "dlLtcaron",
                             "caroncommaaccent", "caronslovak"})
        if (OpenType::GlyphId glyph = glyphs_.glyphNamed(name)) return glyph;
    return glyphs_.glyphOf(0x2019);
}

// ď ť ľ Ľ: the caron, in whatever form the lookups chose, takes its apostrophe form to
// the right of the ascender, its top level with the letter's, the advance
// widened to hold it.
bool MarkPlacement::placeApostropheCaron(std::vector<Part>& all) {
    if (all.size() != 2 || all[1].codePoint != caron || all[0].ink.empty) return false;
    uint32_t letter = all[0].codePoint;
    if (letter != 0x64 && letter != 0x74 && letter != 0x6C && letter != 0x4C) return false;
    Part& mark = all[1];
    OpenType::GlyphId glyph = apostropheCaron();
    if (glyph == 0 || laterPointsNamed(all, 1)) return false;
    mark.element->setGlyphId(glyph);
    mark.shift(0, 0, -int32_t(mark.element->advance()));
    mark.ink = glyphs_.inkOf(glyph, mark.pen, 0);
    if (mark.ink.empty) return false;
    // The ascender is what the letter has in the apostrophe's top third.
    const Ink& base = all[0].ink;
    std::vector<Segment> outline = glyphs_.outlineOf(all[0], 0, 0);
    int32_t stem = base.left;
    int32_t step = std::max(1, glyphs_.unitsPerEm() / 128);
    for (int32_t y = base.top - mark.ink.height() / 3; y <= base.top; y += step)
        stem = std::max(stem, crossing(outline, y, false).value_or(stem));
    int32_t left = stem + glyphs_.unitsPerEm() / 20;
    int32_t widening = std::max(0, left + mark.ink.width() - mark.pen);
    all[0].shift(0, 0, widening);
    mark.moveInk(left - widening, base.top - mark.ink.height());
    return true;
}

// A mark's capital form is named after its glyph or after the spacing accent
// it goes with, with the suffix .case, .cap or .uc.
OpenType::GlyphId MarkPlacement::capitalForm(const Part& mark) {
    std::vector<util::shared_string> stems{glyphs_.font().glyph(mark.element->glyphId())->name()};
    for (const SpacingName& spacing : spacingNames)
        if (spacing.mark == mark.codePoint) stems.push_back(spacing.name);
    for (const util::shared_string& stem : stems)
        for (const char* suffix : {".case", ".cap", ".uc"})
            if (OpenType::GlyphId glyph = glyphs_.glyphNamed(stem + suffix)) return glyph;
    return 0;
}

// Shaping gives capitals the marks of small letters where the font has
// capital forms that no selected feature chooses. Each takes the place
// across of the mark it replaces; the first on its side of the base stands
// as high as it is drawn, a later one where the mark it replaces stood.
void MarkPlacement::takeCapitalForms(std::vector<Part>& all) {
    size_t base = 0;
    bool above = false, below = false;
    for (size_t i = 1; i < all.size(); ++i) {
        Part& mark = all[i];
        if (!mark.mark) {
            base = i;
            above = below = false;
            continue;
        }
        if (mark.ink.empty || !classes_.isCapital(all[base].codePoint)) continue;
        bool& sideTaken = CharacterClasses::goesBelow(classes_.combiningClass(mark.codePoint)) ? below : above;
        bool first = !sideTaken;
        sideTaken = true;
        OpenType::GlyphId glyph = capitalForm(mark);
        if (glyph == 0 || laterPointsNamed(all, i)) continue;
        Ink replaced = mark.ink;
        mark.element->setGlyphId(glyph);
        // A capital form drawn as a spacing accent keeps the pen where it was.
        mark.shift(0, 0, -int32_t(mark.element->advance()));
        mark.ink = glyphs_.inkOf(glyph, mark.pen, 0);
        mark.moveInk((replaced.left + replaced.right - mark.ink.width()) / 2,
                     first ? mark.ink.bottom : replaced.bottom);
    }
}

// Marks above that the lookups put on one spot of their base, as fonts
// without mark-to-mark attachment do, stand one over the other: a later one
// moves up clear of an earlier one it runs into, by the gap the font's
// anchors leave over a letter.
void MarkPlacement::stackMarksOnOneSpot(std::vector<Part>& all) {
    constexpr uint8_t above = 230;
    for (size_t i = 1; i < all.size(); ++i) {
        Part& mark = all[i];
        if (!mark.mark || !mark.placed || mark.ink.empty || classes_.combiningClass(mark.codePoint) != above) continue;
        std::optional<int32_t> top;
        for (size_t k = i - 1; k > 0 && all[k].mark; --k) {
            const Part& other = all[k];
            // Marks set one over the other that merely touch stay.
            bool onOneSpot = other.ink.overlaps(mark.ink) && mark.ink.bottom < (other.ink.bottom + other.ink.top) / 2;
            if (other.ink.empty || classes_.combiningClass(other.codePoint) != above || !onOneSpot) continue;
            top = std::max(top.value_or(other.ink.top), other.ink.top);
        }
        if (top) mark.moveInk(mark.ink.left, std::max(mark.ink.bottom, *top + measures_.gapAbove / 2));
    }
}

// A mark that no lookup placed goes on its base's ink: above or below as its
// combining class says, centred, over the marks already on that side in its
// way, with the gap that the font's anchors leave.
void MarkPlacement::placeOpenMarks(std::vector<Part>& all) {
    for (size_t i = 1; i < all.size(); ++i) {
        Part& mark = all[i];
        // A horn is drawn in its place on the letter's shoulder.
        if (!mark.mark || mark.placed || mark.ink.empty || classes_.combiningClass(mark.codePoint) == horn) continue;
        size_t base = i;
        while (base > 0 && all[base].mark) --base;
        if (all[base].mark || all[base].ink.empty) continue;
        const Ink& baseInk = all[base].ink;
        uint8_t combiningClass = classes_.combiningClass(mark.codePoint);
        int32_t left = alignsRight(combiningClass) ? baseInk.right - mark.ink.width()
                                                   : (baseInk.left + baseInk.right - mark.ink.width()) / 2;
        // The marks it goes over or under are those in its way: a horn on
        // the shoulder is not.
        int32_t middle = (baseInk.bottom + baseInk.top) / 2;
        int32_t above = baseInk.top, below = baseInk.bottom;
        for (size_t k = base + 1; k < i; ++k) {
            const Ink& other = all[k].ink;
            if (other.empty || other.right <= left || other.left >= left + mark.ink.width()) continue;
            if ((other.bottom + other.top) / 2 > middle)
                above = std::max(above, other.top);
            else
                below = std::min(below, other.bottom);
        }
        // Marks are drawn where they go on small letters: they move out of
        // the way of a taller or deeper base, never closer to it.
        int32_t bottom = mark.ink.bottom;
        if (combiningClass != overlay) {
            bool touches = touchesItsBase(combiningClass);
            if (CharacterClasses::goesBelow(combiningClass))
                bottom = std::min(bottom, below - (touches ? 0 : measures_.gapBelow) - mark.ink.height());
            else
                bottom = std::max(bottom, above + (touches ? 0 : measures_.gapAbove));
        }
        mark.moveInk(left, bottom);
    }
}
