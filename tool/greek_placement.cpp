#include "tool/greek_placement.h"

#include <algorithm>

#include "opentype/layout/glyph_string.h"
#include "tool/placement_measures.h"

namespace {

constexpr uint32_t space = 0x0020;
constexpr uint32_t ypogegrammeni = 0x0345;
constexpr uint32_t prosgegrammeni = 0x1FBE;
constexpr uint32_t smallIota = 0x03B9;
constexpr uint32_t dialytika = 0x0308;

bool isGreekCapital(uint32_t codePoint) { return codePoint >= 0x0391 && codePoint <= 0x03A9; }

// The accents that Greek capitals carry on their left: varia, oxia (tonos),
// psili, dasia and perispomeni over a breathing.
bool goesLeftOfGreekCapital(uint32_t codePoint) {
    return codePoint == 0x0300 || codePoint == 0x0301 || codePoint == 0x0313 || codePoint == 0x0314 ||
           codePoint == 0x0342;
}

// The first of the accents that is one of two characters, or null.
Part* accentOf(const std::vector<Part*>& accents, uint32_t first, uint32_t second) {
    for (Part* part : accents)
        if (part->codePoint == first || part->codePoint == second) return part;
    return nullptr;
}

// The Greek spacing accents by the marks they are made of, a breathing
// first: designers draw the accents beside capitals as these.
struct GreekSpacingAccent {
    uint32_t first;
    uint32_t second;
    uint32_t spacing;
};
constexpr GreekSpacingAccent greekSpacingAccents[] = {
    {0x0301, 0, 0x0384},      {0x0300, 0, 0x1FEF},      {0x0342, 0, 0x1FC0},      {0x0313, 0, 0x1FBF},
    {0x0314, 0, 0x1FFE},      {0x0313, 0x0300, 0x1FCD}, {0x0313, 0x0301, 0x1FCE}, {0x0313, 0x0342, 0x1FCF},
    {0x0314, 0x0300, 0x1FDD}, {0x0314, 0x0301, 0x1FDE}, {0x0314, 0x0342, 0x1FDF}, {0x0308, 0x0301, 0x1FEE},
    {0x0308, 0x0301, 0x0385}, {0x0308, 0x0300, 0x1FED}, {0x0308, 0x0342, 0x1FC1},
};

}  // namespace

bool GreekPlacement::isGreek(uint32_t codePoint) {
    return (codePoint >= 0x0370 && codePoint <= 0x03FF) || (codePoint >= 0x1F00 && codePoint <= 0x1FFF);
}

std::vector<Part*> GreekPlacement::accentsOf(std::vector<Part>& all, bool withDialytika) {
    std::vector<Part*> accents;
    for (Part& part : all)
        if (part.mark && (goesLeftOfGreekCapital(part.codePoint) || (withDialytika && part.codePoint == dialytika)) &&
            !part.ink.empty)
            accents.push_back(&part);
    return accents;
}

// Where the top of an accent of the given height goes beside a capital of
// that height (by default, the font's Alpha): a quarter of the accent's
// height above it, no higher than the font's spacing tonos.
int32_t GreekPlacement::accentTopBesideCapitals(int32_t height, std::optional<int32_t> capital) {
    if (!capital) {
        Ink alpha = glyphs_.inkOf(glyphs_.glyphOf(0x0391), 0, 0);
        capital = alpha.empty ? glyphs_.inkOf(glyphs_.glyphOf(0x0048), 0, 0).top : alpha.top;
    }
    int32_t top = *capital + height / 4;
    return measures_.tonosTop ? std::min(top, *measures_.tonosTop) : top;
}

// A Greek capital with tonos, oxia, varia or breathings: the accent stands
// left of the letter, in the font's spacing form as high as that is drawn,
// else with its top where the font's spacing tonos has it, and the letter
// moves right just as far as keeps the two apart, widening the advance.
bool GreekPlacement::placeCapitalAccent(std::vector<Part>& all) {
    if (all.empty() || !isGreekCapital(all[0].codePoint) || all[0].ink.empty) return false;
    std::vector<Part*> accents = accentsOf(all);
    if (accents.empty()) return false;
    Part& letter = all[0];
    std::optional<int32_t> drawnTop = takeSpacingForm(all, accents);
    arrangeSideBySide(accents, true);
    Ink accent;
    for (Part* part : accents) accent.include(part->ink);
    int32_t top = drawnTop.value_or(accentTopBesideCapitals(accent.height(), letter.ink.top));
    // The accent starts at the origin; the letter makes room for it.
    int32_t dx = -accent.left;
    int32_t dy = top - accent.top;

    // The letter moves right until, at every height, its ink begins a gap
    // after the accent's: an A leaves room under its apex, an E none. The gap
    // is what designers leave there, from 4% to 10% of the em.
    std::vector<Segment> letterSegments = glyphs_.outlineOf(letter, 0, 0);
    std::vector<Segment> accentSegments;
    for (Part* part : accents) {
        std::vector<Segment> own = glyphs_.outlineOf(*part, dx, dy);
        accentSegments.insert(accentSegments.end(), own.begin(), own.end());
    }
    int32_t unitsPerEm = glyphs_.unitsPerEm();
    int32_t gap = unitsPerEm * 6 / 100;
    int32_t step = std::max(1, unitsPerEm / 128);
    std::optional<int32_t> needed;
    for (int32_t y = accent.bottom + dy; y <= top; y += step) {
        std::optional<int32_t> letterLeft = crossing(letterSegments, y, true);
        std::optional<int32_t> accentRight = crossing(accentSegments, y, false);
        if (letterLeft && accentRight)
            needed = std::max(needed.value_or(*accentRight + gap - *letterLeft), *accentRight + gap - *letterLeft);
    }
    int32_t shift = std::max(0, needed.value_or(0));
    // Where the letter leaves more room than that (under an A's apex), the
    // accent moves right into it.
    if (needed && *needed < 0) dx -= *needed;
    letter.shift(shift, 0, shift);
    // Everything after the letter moves with its advance; the accents stay.
    for (Part* part : accents) {
        part->moveInk(part->ink.left + dx - shift, part->ink.bottom + dy);
        part->placed = true;
    }
    return true;
}

// The accents beside a Greek capital take the font's spacing accent for
// them, where it has one: a single glyph drawn for the purpose, a breathing
// and a perispomeni one over the other, as high as it goes. The first accent
// becomes it, the second an empty glyph. The top of its ink as drawn, or
// nothing where the font has no such glyph.
std::optional<int32_t> GreekPlacement::takeSpacingForm(std::vector<Part>& all, std::vector<Part*>& accents) {
    if (accents.size() > 2) return std::nullopt;
    std::vector<uint32_t> codes;
    for (const Part* part : accents) codes.push_back(part->codePoint);
    if (codes.size() == 2 && (codes[1] == 0x0313 || codes[1] == 0x0314)) std::swap(codes[0], codes[1]);
    OpenType::GlyphId glyph = 0;
    for (const GreekSpacingAccent& accent : greekSpacingAccents)
        if (glyph == 0 && accent.first == codes[0] && accent.second == (codes.size() == 2 ? codes[1] : 0))
            glyph = glyphs_.glyphOf(accent.spacing);
    OpenType::GlyphId empty = glyphs_.glyphOf(space);
    if (glyph == 0 || glyphs_.inkOf(glyph, 0, 0).empty ||
        (accents.size() == 2 && (empty == 0 || !glyphs_.inkOf(empty, 0, 0).empty)))
        return std::nullopt;
    for (size_t i = 0; i < all.size(); ++i)
        if (&all[i] == accents[0] && laterPointsNamed(all, i)) return std::nullopt;
    for (size_t i = 0; i < accents.size(); ++i) {
        Part& part = *accents[i];
        part.element->setGlyphId(i == 0 ? glyph : empty);
        // The spacing accent's advance goes: the pen stays where it was.
        part.shift(0, 0, -int32_t(part.element->advance()));
        OpenType::Coordinates offset = part.element->offset();
        part.ink = glyphs_.inkOf(part.element->glyphId(), part.pen + offset.x, offset.y);
    }
    accents.resize(1);
    return glyphs_.inkOf(glyph, 0, 0).top;
}

// A Greek small letter with accents above takes the font's spacing accent
// for them, as designers build these letters: as high as it is drawn,
// centred where the lookups centred the marks (on the letter's ink where
// they placed none).
bool GreekPlacement::takeSmallLetterSpacingForm(std::vector<Part>& all) {
    if (all.empty() || all[0].mark || all[0].ink.empty || !isGreek(all[0].codePoint) ||
        isGreekCapital(all[0].codePoint))
        return false;
    std::vector<Part*> accents = accentsOf(all, true);
    if (accents.empty()) return false;
    Ink marks;
    bool placed = true;
    for (const Part* part : accents) {
        marks.include(part->ink);
        placed = placed && part->placed;
    }
    if (!takeSpacingForm(all, accents)) return false;
    Part& accent = *accents[0];
    Ink drawn = glyphs_.inkOf(accent.element->glyphId(), 0, 0);
    const Ink& letter = all[0].ink;
    int32_t centre = placed ? (marks.left + marks.right) / 2 : (letter.left + letter.right) / 2;
    accent.moveInk(centre - drawn.width() / 2, drawn.bottom);
    accent.placed = true;
    return true;
}

// A Greek capital writes its iota after it, as a letter: the font's
// prosgegrammeni where it stands on the baseline, else its small iota. A
// font that draws its prosgegrammeni under the baseline, as a subscript,
// writes it under its capitals too: the mark stays.
void GreekPlacement::takeAdscript(std::vector<Part>& all) {
    if (all.empty() || !isGreekCapital(all[0].codePoint)) return;
    for (size_t i = 1; i < all.size(); ++i) {
        Part& mark = all[i];
        if (mark.codePoint != ypogegrammeni || laterPointsNamed(all, i)) continue;
        OpenType::GlyphId glyph = glyphs_.glyphOf(prosgegrammeni);
        Ink drawn = glyphs_.inkOf(glyph, 0, 0);
        if (glyph != 0 && !drawn.empty && drawn.top <= 0) return;
        if (glyph == 0 || drawn.empty) glyph = glyphs_.glyphOf(smallIota);
        if (glyph == 0 || glyphs_.inkOf(glyph, 0, 0).empty) return;
        // The marks after it keep their places over the letter.
        int32_t before = mark.element->advance();
        mark.element->setGlyphId(glyph);
        int32_t widening = mark.element->advance() - before;
        for (size_t k = i + 1; k < all.size(); ++k) {
            all[k].shift(-widening, 0);
            all[k].pen += widening;
        }
        mark.ink = glyphs_.inkOf(glyph, mark.pen, 0);
        mark.mark = false;
        mark.placed = true;
        return;
    }
}

// A breathing and an oxia or varia stand side by side, the breathing first;
// before a capital their tops are level.
bool GreekPlacement::arrangeSideBySide(const std::vector<Part*>& accents, bool levelTops) {
    Part* breathing = accentOf(accents, 0x0313, 0x0314);
    Part* stress = accentOf(accents, 0x0300, 0x0301);
    if (breathing == nullptr || stress == nullptr) return false;
    int32_t gap = glyphs_.unitsPerEm() / 40;
    stress->moveInk(breathing->ink.right + gap,
                    levelTops ? breathing->ink.top - stress->ink.height() : stress->ink.bottom);
    return true;
}

// A breathing and an oxia or varia that the lookups put on one spot over a
// small letter stand side by side, as over a capital, centred on the
// letter, each as high as it was.
void GreekPlacement::separateBreathingAndAccent(std::vector<Part>& all) {
    std::vector<Part*> accents = accentsOf(all);
    if (accents.size() != 2 || all[0].mark || all[0].ink.empty) return;
    if (!accents[0]->ink.overlaps(accents[1]->ink) || !arrangeSideBySide(accents, false)) return;
    Ink pair;
    for (Part* part : accents) pair.include(part->ink);
    int32_t shift = (all[0].ink.left + all[0].ink.right - pair.left - pair.right) / 2;
    for (Part* part : accents) {
        part->moveInk(part->ink.left + shift, part->ink.bottom);
        part->placed = true;
    }
}
