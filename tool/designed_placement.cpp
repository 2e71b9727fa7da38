#include "tool/designed_placement.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "opentype/font/font.h"
#include "opentype/glyf/glyph.h"
#include "opentype/tables/head_table.h"
#include "tool/glyph_names.h"
#include "tool/legacy_glyph_string.h"
#include "tool/unicode_data.h"

namespace {

using OpenType::GlyphElement;
using Part = DesignedPlacement::Part;
using Ink = DesignedPlacement::Ink;

constexpr uint32_t space = 0x0020;
constexpr uint32_t caron = 0x030C;
constexpr uint32_t ypogegrammeni = 0x0345;
constexpr uint32_t prosgegrammeni = 0x1FBE;
constexpr uint32_t smallIota = 0x03B9;

// Combining classes (UAX #44) by where a mark goes.
bool goesBelow(uint8_t combiningClass) {
    switch (combiningClass) {
        case 202:  // attached below
        case 218:  // below left
        case 220:  // below
        case 222:  // below right
        case 233:  // double below
        case 240:  // iota subscript
            return true;
        default:
            return false;
    }
}

// Attached marks touch their base: a cedilla.
bool touchesItsBase(uint8_t combiningClass) { return combiningClass == 202 || combiningClass == 214; }

constexpr uint8_t horn = 216;

bool alignsRight(uint8_t combiningClass) { return combiningClass == 222 || combiningClass == 232; }

constexpr uint8_t overlay = 1;

// The accents that Greek capitals carry on their left: varia, oxia (tonos),
// psili, dasia and perispomeni over a breathing.
bool goesLeftOfGreekCapital(uint32_t codePoint) {
    return codePoint == 0x0300 || codePoint == 0x0301 || codePoint == 0x0313 || codePoint == 0x0314 ||
           codePoint == 0x0342;
}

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

bool collide(const Ink& a, const Ink& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// The first of the accents that is one of two characters, or null.
Part* accentOf(const std::vector<Part*>& accents, uint32_t first, uint32_t second) {
    for (Part* part : accents)
        if (part->codePoint == first || part->codePoint == second) return part;
    return nullptr;
}

// The marks with ink that go left of a Greek capital.
std::vector<Part*> greekAccents(std::vector<Part>& all) {
    std::vector<Part*> accents;
    for (Part& part : all)
        if (part.mark && goesLeftOfGreekCapital(part.codePoint) && !part.ink.empty) accents.push_back(&part);
    return accents;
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
    {0x0314, 0x0300, 0x1FDD}, {0x0314, 0x0301, 0x1FDE}, {0x0314, 0x0342, 0x1FDF},
};

bool isGreek(uint32_t codePoint) {
    return (codePoint >= 0x0370 && codePoint <= 0x03FF) || (codePoint >= 0x1F00 && codePoint <= 0x1FFF);
}

bool isGreekCapital(uint32_t codePoint) { return codePoint >= 0x0391 && codePoint <= 0x03A9; }

int32_t median(std::vector<int32_t> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Moves the element's glyph by (dx, dy) and widens its advance by
// dAdvance. Full layout mode adds an adjustment of an attached element to
// its placement; otherwise the placement replaces the offset.
void shiftElement(GlyphElement& element, int32_t dx, int32_t dy, int32_t dAdvance = 0) {
    OpenType::Coordinates offset = element.offset();
    bool adds = element.attached() && element.font()->layoutPolicy().movesAttachedMarks;
    int32_t x = adds ? dx : offset.x + dx;
    int32_t y = adds ? dy : offset.y + dy;
    element.adjustPosition(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(dAdvance), 0);
}

// Straight lines between the outline's points, off-curve points taken as
// corners: close enough to tell where two outlines come near each other.
struct Segment {
    int32_t x0, y0, x1, y1;
};

// The x where the segments cross height y: the least or the greatest.
std::optional<int32_t> crossing(const std::vector<Segment>& segments, int32_t y, bool least) {
    std::optional<int32_t> found;
    for (const Segment& s : segments) {
        if ((y < s.y0 && y < s.y1) || (y > s.y0 && y > s.y1)) continue;
        int32_t x = s.y0 == s.y1 ? (least ? std::min(s.x0, s.x1) : std::max(s.x0, s.x1))
                                 : s.x0 + (s.x1 - s.x0) * (y - s.y0) / (s.y1 - s.y0);
        if (!found || (least ? x < *found : x > *found)) found = x;
    }
    return found;
}

// The outline of a part's glyph where its ink lies, moved by (dx, dy).
std::vector<Segment> outlineSegments(const OpenType::GlyphPtr& glyph, const Ink& ink, int32_t dx, int32_t dy) {
    std::vector<Segment> result;
    if (glyph->isEmpty()) return result;
    glyph->refreshBounds();
    int32_t x = ink.left - glyph->bounds().xMin + dx;
    int32_t y = ink.bottom - glyph->bounds().yMin + dy;
    OpenType::Outline outline = glyph->points();
    const std::vector<OpenType::GlyphPoint>& points = outline.points();
    uint32_t start = 0;
    for (uint32_t end : outline.contourEnds()) {
        for (uint32_t i = start; i < end; ++i) {
            const OpenType::GlyphPoint& a = points[i];
            const OpenType::GlyphPoint& b = points[i + 1 < end ? i + 1 : start];
            result.push_back({a.x + x, a.y + y, b.x + x, b.y + y});
        }
        start = end;
    }
    return result;
}

}  // namespace

std::optional<Placement> placementNamed(const char* name) {
    std::string_view text = name != nullptr ? name : "";
    if (text.empty() || text == "shaped") return Placement::shaped;
    if (text == "designed") return Placement::designed;
    return std::nullopt;
}

CharacterClasses CharacterClasses::read(const util::shared_string& fileName) {
    CharacterClasses result;
    std::ifstream file(std::string(fileName.data(), fileName.length()));
    std::string line;
    while (std::getline(file, line)) {
        // code;name;category;combining class;...
        size_t first = line.find(';');
        size_t second = first == std::string::npos ? first : line.find(';', first + 1);
        size_t third = second == std::string::npos ? second : line.find(';', second + 1);
        if (third == std::string::npos) continue;
        uint32_t codePoint = static_cast<uint32_t>(std::strtoul(line.c_str(), nullptr, 16));
        unsigned long combiningClass = std::strtoul(line.c_str() + third + 1, nullptr, 10);
        if (combiningClass != 0 && combiningClass < 256)
            result.combining[codePoint] = static_cast<uint8_t>(combiningClass);
        if (line.compare(second + 1, third - second - 1, "Lu") == 0) result.capitals.insert(codePoint);
    }
    return result;
}

uint8_t CharacterClasses::combiningClass(uint32_t codePoint) const {
    auto found = combining.find(codePoint);
    return found == combining.end() ? 0 : found->second;
}

void DesignedPlacement::Ink::include(const Ink& other) {
    if (other.empty) return;
    if (empty) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    bottom = std::min(bottom, other.bottom);
    right = std::max(right, other.right);
    top = std::max(top, other.top);
}

DesignedPlacement::DesignedPlacement(OpenType::Font& font, const GlyphNameList& names, CharacterClasses classes)
    : font_(font), names_(names), classes_(std::move(classes)) {}

void DesignedPlacement::apply(LegacyGlyphString& string, const std::vector<uint32_t>& decomposition, uint32_t character,
                              const Shaping& shaping) {
    if (!measured_) measure(shaping);
    std::vector<Part> all = parts(string, decomposition);
    if (placeSpacingAccent(all, isGreek(character))) return;
    takeAdscript(all);
    if (placeGreekCapitalAccent(all)) return;
    if (placeApostropheCaron(all)) return;
    separateBreathingAndAccent(all);
    stackMarksOnOneSpot(all);
    takeCapitalForms(all);
    placeOpenMarks(all);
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
    if (font_.charToGlyph(comma) == 0) return decomposition;
    std::vector<uint32_t> result = decomposition;
    std::replace(result.begin(), result.end(), cedilla, comma);
    return result;
}

OpenType::GlyphId DesignedPlacement::glyphOf(uint32_t codePoint) {
    if (OpenType::GlyphId glyph = font_.charToGlyph(codePoint)) return glyph;
    for (const util::shared_string& name : {names_.nameFor(codePoint), "uni" + codePointDigits(codePoint)})
        if (OpenType::GlyphId glyph = glyphNamed(name)) return glyph;
    return 0;
}

// The font's own glyphs only: the glyphs the run adds come later.
OpenType::GlyphId DesignedPlacement::glyphNamed(const util::shared_string& name) {
    if (glyphsByName_.empty()) {
        const OpenType::GlyphList& glyphs = font_.glyphs();
        for (size_t i = 0; i < glyphs.size(); ++i)
            glyphsByName_.emplace(glyphs[i]->name(), static_cast<OpenType::GlyphId>(i));
    }
    auto found = glyphsByName_.find(name);
    return found != glyphsByName_.end() ? found->second : 0;
}

// A mark's capital form is named after its glyph or after the spacing accent
// it goes with, with the suffix .case, .cap or .uc.
OpenType::GlyphId DesignedPlacement::capitalForm(const Part& mark) {
    std::vector<util::shared_string> stems{font_.glyph(mark.element->glyphId())->name()};
    for (const SpacingName& spacing : spacingNames)
        if (spacing.mark == mark.codePoint) stems.push_back(spacing.name);
    for (const util::shared_string& stem : stems)
        for (const char* suffix : {".case", ".cap", ".uc"})
            if (OpenType::GlyphId glyph = glyphNamed(stem + suffix)) return glyph;
    return 0;
}

// Shaping gives capitals the marks of small letters where the font has
// capital forms that no selected feature chooses. Each takes the place
// across of the mark it replaces; the first on its side of the base stands
// as high as it is drawn, a later one where the mark it replaces stood.
void DesignedPlacement::takeCapitalForms(std::vector<Part>& all) {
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
        bool& sideTaken = goesBelow(classes_.combiningClass(mark.codePoint)) ? below : above;
        bool first = !sideTaken;
        sideTaken = true;
        OpenType::GlyphId glyph = capitalForm(mark);
        if (glyph == 0 || laterPointsNamed(all, i)) continue;
        Ink replaced = mark.ink;
        mark.element->setGlyphId(glyph);
        // A capital form drawn as a spacing accent keeps the pen where it was.
        shiftElement(*mark.element, 0, 0, -int32_t(mark.element->advance()));
        mark.ink = inkOf(glyph, mark.pen, 0);
        moveInk(mark, (replaced.left + replaced.right - mark.ink.width()) / 2,
                first ? mark.ink.bottom : replaced.bottom);
    }
}

// A glyph of other points would renumber those of the components after it,
// which later point-matched attachments name.
bool DesignedPlacement::laterPointsNamed(const std::vector<Part>& all, size_t index) {
    for (size_t i = index + 1; i < all.size(); ++i)
        if (static_cast<LegacyGlyphElement*>(all[i].element)->childPoint() != LegacyGlyphElement::noPoint) return true;
    return false;
}

DesignedPlacement::Ink DesignedPlacement::inkOf(OpenType::GlyphId glyph, int32_t x, int32_t y) {
    OpenType::GlyphPtr outline = font_.glyph(glyph);
    Ink ink;
    if (outline->isEmpty()) return ink;
    outline->refreshBounds();
    const OpenType::BoundingBox& box = outline->bounds();
    // The composite puts the left side bearing, not the outline's minimum,
    // at the glyph's position.
    ink.left = x + outline->metric().leftSideBearing;
    ink.right = ink.left + (box.xMax - box.xMin);
    ink.bottom = y + box.yMin;
    ink.top = y + box.yMax;
    ink.empty = false;
    return ink;
}

bool DesignedPlacement::isMark(const GlyphElement& element, uint32_t codePoint) const {
    return element.glyphClass() == GlyphElement::markGlyph || classes_.combiningClass(codePoint) != 0;
}

std::vector<Part> DesignedPlacement::parts(LegacyGlyphString& string, const std::vector<uint32_t>& decomposition) {
    std::vector<Part> result;
    // Code points are known while substitution kept one glyph per code point.
    bool oneToOne = string.elements().size() == decomposition.size();
    int32_t pen = 0;
    for (const OpenType::GlyphElementPtr& element : string.elements()) {
        uint32_t codePoint = oneToOne ? decomposition[result.size()] : 0;
        OpenType::Coordinates offset = element->offset();
        Part part{element.get(),
                  codePoint,
                  pen,
                  inkOf(element->glyphId(), pen + offset.x, offset.y),
                  !result.empty() && isMark(*element, codePoint),
                  element->attached() || offset != OpenType::Coordinates()};
        result.push_back(part);
        pen += element->advance();
    }
    return result;
}

void DesignedPlacement::moveInk(Part& part, int32_t left, int32_t bottom) {
    if (part.ink.empty) return;
    int32_t dx = left - part.ink.left;
    int32_t dy = bottom - part.ink.bottom;
    shiftElement(*part.element, dx, dy);
    part.ink.left += dx;
    part.ink.right += dx;
    part.ink.bottom += dy;
    part.ink.top += dy;
}

// --- measures of the font

void DesignedPlacement::measure(const Shaping& shaping) {
    measured_ = true;
    measureGaps(shaping);
    measureSpacingAccents();
    OpenType::GlyphId tonos = glyphOf(0x0384);
    if (tonos != 0) {
        Ink ink = inkOf(tonos, 0, 0);
        if (!ink.empty) {
            tonosTop_ = ink.top;
            tonosAdvance_ = font_.glyph(tonos)->metric().advanceWidth;
        }
    }
}

// The gap between a base and a mark that the font's own anchors leave, over
// a few common pairs; without anchors, a sixteenth of the em, as layout
// engines take when a font positions no marks.
void DesignedPlacement::measureGaps(const Shaping& shaping) {
    int32_t fallback = font_.head(true)->unitsPerEm() / 16;
    std::vector<int32_t> above, below;
    for (uint32_t base : {0x61u, 0x65u, 0x6Fu, 0x75u}) {
        for (uint32_t mark : {0x0301u, 0x0300u, 0x0323u}) {
            if (font_.charToGlyph(base) == 0 || font_.charToGlyph(mark) == 0) continue;
            LegacyGlyphString pair(&font_);
            pair.fill({base, mark});
            pair.applyLookups(shaping.script, shaping.language, shaping.features, shaping.selector);
            std::vector<Part> placed = parts(pair, {base, mark});
            if (placed.size() != 2 || !placed[1].element->attached() || placed[0].ink.empty || placed[1].ink.empty)
                continue;
            if (mark == 0x0323)
                below.push_back(placed[0].ink.bottom - placed[1].ink.top);
            else
                above.push_back(placed[1].ink.bottom - placed[0].ink.top);
        }
    }
    gapAbove_ = above.empty() ? fallback : median(above);
    gapBelow_ = below.empty() ? fallback : median(below);
}

void DesignedPlacement::measureSpacingAccents() {
    int32_t left = 0, right = 0, count = 0;
    for (uint32_t codePoint = 0x02D8; codePoint <= 0x02DD; ++codePoint) {
        OpenType::GlyphId glyph = glyphOf(codePoint);
        if (glyph == 0) continue;
        Ink ink = inkOf(glyph, 0, 0);
        if (ink.empty) continue;
        left += ink.left;
        right += font_.glyph(glyph)->metric().advanceWidth - ink.right;
        ++count;
    }
    if (count != 0) accentBearings_ = std::make_pair(left / count, right / count);
    measureAccentShift();
}

// Fonts that draw each spacing accent as its combining mark's outline moved
// right into one advance (as if the mark stood over a letter of that width)
// show it in the spacing accents that need no decomposition: most of those
// drawn as wide as their mark moved alike into one advance.
void DesignedPlacement::measureAccentShift() {
    static constexpr std::pair<uint32_t, uint32_t> accents[] = {
        {0x02D8, 0x0306}, {0x02D9, 0x0307}, {0x02DA, 0x030A}, {0x02DB, 0x0328}, {0x02DC, 0x0303},
        {0x02DD, 0x030B}, {0x02C6, 0x0302}, {0x02C7, 0x030C}, {0x0060, 0x0300},
    };
    int32_t unitsPerEm = font_.head(true)->unitsPerEm();
    std::vector<int32_t> shifts, advances;
    for (const auto& [spacing, mark] : accents) {
        OpenType::GlyphId spacingGlyph = glyphOf(spacing), markGlyph = font_.charToGlyph(mark);
        if (spacingGlyph == 0 || markGlyph == 0) continue;
        Ink drawn = inkOf(spacingGlyph, 0, 0), own = inkOf(markGlyph, 0, 0);
        if (drawn.empty || own.empty || std::abs(drawn.width() - own.width()) > unitsPerEm / 100) continue;
        shifts.push_back(drawn.left - own.left);
        advances.push_back(font_.glyph(spacingGlyph)->metric().advanceWidth);
    }
    if (shifts.size() < 3) return;
    int32_t shift = median(shifts), advance = median(advances);
    size_t alike = 0;
    for (size_t i = 0; i < shifts.size(); ++i)
        if (std::abs(shifts[i] - shift) <= unitsPerEm / 64 && advances[i] == advance) ++alike;
    if (alike * 4 >= shifts.size() * 3) accentShift_ = AccentShift{shift, advance};
}

// --- the rules

// A space and marks: the marks' ink stands in an advance of its own, with
// the side bearings of the font's spacing accents, instead of hanging over
// the character before.
bool DesignedPlacement::placeSpacingAccent(std::vector<Part>& all, bool greek) {
    if (all.size() < 2 || all[0].codePoint != space) return false;
    for (size_t i = 1; i < all.size(); ++i)
        if (!all[i].mark) return false;
    // A breathing and an oxia or varia stand side by side, as beside capitals.
    bool sideBySide = greek && arrangeSideBySide(greekAccents(all), true);
    Ink marks;
    for (size_t i = 1; i < all.size(); ++i) marks.include(all[i].ink);
    if (marks.empty) return false;
    int32_t total = 0;
    for (const Part& part : all) total += part.element->advance();
    // The accent stands as its first mark is drawn, for small letters, where
    // anchors on the space may have raised it.
    Ink drawn = inkOf(all[1].element->glyphId(), 0, 0);
    int32_t rise = drawn.empty || all[1].ink.empty ? 0 : drawn.bottom - all[1].ink.bottom;
    if (accentShift_) {
        // The first mark moves as the font's own spacing accents are moved
        // from their marks, the others keep their places on it; a pair side
        // by side is centred where the first alone would be.
        int32_t widening = accentShift_->advance - total;
        shiftElement(*all[0].element, 0, 0, widening);
        const Ink& moved = sideBySide ? marks : all[1].ink;
        int32_t dx = (drawn.left + drawn.right - moved.left - moved.right) / 2 + accentShift_->shift;
        if (all[1].ink.empty) dx = accentShift_->shift - all[1].pen;
        for (size_t i = 1; i < all.size(); ++i)
            moveInk(all[i], all[i].ink.left + dx - widening, all[i].ink.bottom + rise);
        return true;
    }
    auto centredIn = [&](int32_t advance) {
        int32_t bearing = std::max(0, (advance - marks.width()) / 2);
        return std::make_pair(bearing, bearing);
    };
    std::pair<int32_t, int32_t> bearings = accentBearings_.value_or(centredIn(total));
    // Greek spacing accents are drawn for capitals: as high as the accents
    // beside them, in an advance like the font's spacing tonos.
    if (greek && !goesBelow(classes_.combiningClass(all[1].codePoint))) {
        if (tonosAdvance_) bearings = centredIn(*tonosAdvance_);
        rise = accentTopBesideCapitals(marks.height()) - marks.top;
    }
    int32_t advance = bearings.first + marks.width() + bearings.second;
    int32_t widening = advance - total;
    shiftElement(*all[0].element, 0, 0, widening);
    // The marks' pens move with the space's advance.
    for (size_t i = 1; i < all.size(); ++i)
        moveInk(all[i], all[i].ink.left + bearings.first - marks.left - widening, all[i].ink.bottom + rise);
    return true;
}

// Where the top of an accent of the given height goes beside a capital of
// that height (by default, the font's Alpha): a quarter of the accent's
// height above it, no higher than the font's spacing tonos.
int32_t DesignedPlacement::accentTopBesideCapitals(int32_t height, std::optional<int32_t> capital) {
    if (!capital) {
        Ink alpha = inkOf(glyphOf(0x0391), 0, 0);
        capital = alpha.empty ? inkOf(glyphOf(0x0048), 0, 0).top : alpha.top;
    }
    int32_t top = *capital + height / 4;
    return tonosTop_ ? std::min(top, *tonosTop_) : top;
}

// A Greek capital with tonos, oxia, varia or breathings: the accent stands
// left of the letter, in the font's spacing form as high as that is drawn,
// else with its top where the font's spacing tonos has it, and the letter
// moves right just as far as keeps the two apart, widening the advance.
bool DesignedPlacement::placeGreekCapitalAccent(std::vector<Part>& all) {
    if (all.empty() || !isGreekCapital(all[0].codePoint) || all[0].ink.empty) return false;
    std::vector<Part*> accents = greekAccents(all);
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
    std::vector<Segment> letterSegments = outlineSegments(font_.glyph(letter.element->glyphId()), letter.ink, 0, 0);
    std::vector<Segment> accentSegments;
    for (Part* part : accents) {
        std::vector<Segment> own = outlineSegments(font_.glyph(part->element->glyphId()), part->ink, dx, dy);
        accentSegments.insert(accentSegments.end(), own.begin(), own.end());
    }
    int32_t unitsPerEm = font_.head(true)->unitsPerEm();
    int32_t gap = unitsPerEm * 6 / 100;
    int32_t step = std::max(1, unitsPerEm / 128);
    int32_t shift = 0;
    for (int32_t y = accent.bottom + dy; y <= top; y += step) {
        std::optional<int32_t> letterLeft = crossing(letterSegments, y, true);
        std::optional<int32_t> accentRight = crossing(accentSegments, y, false);
        if (letterLeft && accentRight) shift = std::max(shift, *accentRight + gap - *letterLeft);
    }
    shiftElement(*letter.element, shift, 0, shift);
    // Everything after the letter moves with its advance; the accents stay.
    for (Part* part : accents) moveInk(*part, part->ink.left + dx - shift, part->ink.bottom + dy);
    return true;
}

// The accents beside a Greek capital take the font's spacing accent for
// them, where it has one: a single glyph drawn for the purpose, a breathing
// and a perispomeni one over the other, as high as it goes. The first accent
// becomes it, the second an empty glyph. The top of its ink as drawn, or
// nothing where the font has no such glyph.
std::optional<int32_t> DesignedPlacement::takeSpacingForm(std::vector<Part>& all, std::vector<Part*>& accents) {
    if (accents.size() > 2) return std::nullopt;
    std::vector<uint32_t> codes;
    for (const Part* part : accents) codes.push_back(part->codePoint);
    if (codes.size() == 2 && (codes[1] == 0x0313 || codes[1] == 0x0314)) std::swap(codes[0], codes[1]);
    OpenType::GlyphId glyph = 0;
    for (const GreekSpacingAccent& accent : greekSpacingAccents)
        if (accent.first == codes[0] && accent.second == (codes.size() == 2 ? codes[1] : 0))
            glyph = glyphOf(accent.spacing);
    OpenType::GlyphId empty = glyphOf(space);
    if (glyph == 0 || inkOf(glyph, 0, 0).empty || (accents.size() == 2 && (empty == 0 || !inkOf(empty, 0, 0).empty)))
        return std::nullopt;
    for (size_t i = 0; i < all.size(); ++i)
        if (&all[i] == accents[0] && laterPointsNamed(all, i)) return std::nullopt;
    for (size_t i = 0; i < accents.size(); ++i) {
        Part& part = *accents[i];
        part.element->setGlyphId(i == 0 ? glyph : empty);
        // The spacing accent's advance goes: the pen stays where it was.
        shiftElement(*part.element, 0, 0, -int32_t(part.element->advance()));
        OpenType::Coordinates offset = part.element->offset();
        part.ink = inkOf(part.element->glyphId(), part.pen + offset.x, offset.y);
    }
    accents.resize(1);
    return inkOf(glyph, 0, 0).top;
}

// The caron in apostrophe form: the font's alternate caron, named as fonts
// name it, else its right single quotation mark.
OpenType::GlyphId DesignedPlacement::apostropheCaron() {
    for (const char* name : {"caron.alt", "uni030C.alt", "caroncomb.alt", "caron.salt", "uni030C.salt", "dlLtcaron",
                             "caroncommaaccent", "caronslovak"})
        if (OpenType::GlyphId glyph = glyphNamed(name)) return glyph;
    return glyphOf(0x2019);
}

// ď ť ľ Ľ: the caron, in whatever form the lookups chose, takes its apostrophe form to
// the right of the ascender, its top level with the letter's, the advance
// widened to hold it.
bool DesignedPlacement::placeApostropheCaron(std::vector<Part>& all) {
    if (all.size() != 2 || all[1].codePoint != caron || all[0].ink.empty) return false;
    uint32_t letter = all[0].codePoint;
    if (letter != 0x64 && letter != 0x74 && letter != 0x6C && letter != 0x4C) return false;
    Part& mark = all[1];
    OpenType::GlyphId glyph = apostropheCaron();
    if (glyph == 0 || laterPointsNamed(all, 1)) return false;
    mark.element->setGlyphId(glyph);
    shiftElement(*mark.element, 0, 0, -int32_t(mark.element->advance()));
    mark.ink = inkOf(glyph, mark.pen, 0);
    if (mark.ink.empty) return false;
    // The ascender is what the letter has in the apostrophe's top third.
    const Ink& base = all[0].ink;
    std::vector<Segment> outline = outlineSegments(font_.glyph(all[0].element->glyphId()), base, 0, 0);
    int32_t stem = base.left;
    int32_t step = std::max(1, font_.head(true)->unitsPerEm() / 128);
    for (int32_t y = base.top - mark.ink.height() / 3; y <= base.top; y += step)
        stem = std::max(stem, crossing(outline, y, false).value_or(stem));
    int32_t left = stem + font_.head(true)->unitsPerEm() / 20;
    int32_t widening = std::max(0, left + mark.ink.width() - mark.pen);
    shiftElement(*all[0].element, 0, 0, widening);
    moveInk(mark, left - widening, base.top - mark.ink.height());
    return true;
}

// A Greek capital writes its iota after it, as a letter: the font's
// prosgegrammeni where it stands on the baseline, else its small iota.
void DesignedPlacement::takeAdscript(std::vector<Part>& all) {
    if (all.empty() || !isGreekCapital(all[0].codePoint)) return;
    for (size_t i = 1; i < all.size(); ++i) {
        Part& mark = all[i];
        if (mark.codePoint != ypogegrammeni || laterPointsNamed(all, i)) continue;
        OpenType::GlyphId glyph = glyphOf(prosgegrammeni);
        if (glyph == 0 || inkOf(glyph, 0, 0).empty || inkOf(glyph, 0, 0).bottom < 0) glyph = glyphOf(smallIota);
        if (glyph == 0 || inkOf(glyph, 0, 0).empty) return;
        // The marks after it keep their places over the letter.
        int32_t before = mark.element->advance();
        mark.element->setGlyphId(glyph);
        int32_t widening = mark.element->advance() - before;
        for (size_t k = i + 1; k < all.size(); ++k) {
            shiftElement(*all[k].element, -widening, 0);
            all[k].pen += widening;
        }
        mark.ink = inkOf(glyph, mark.pen, 0);
        mark.mark = false;
        mark.placed = true;
        return;
    }
}

// A breathing and an oxia or varia stand side by side, the breathing first;
// before a capital their tops are level.
bool DesignedPlacement::arrangeSideBySide(const std::vector<Part*>& accents, bool levelTops) {
    Part* breathing = accentOf(accents, 0x0313, 0x0314);
    Part* stress = accentOf(accents, 0x0300, 0x0301);
    if (breathing == nullptr || stress == nullptr) return false;
    int32_t gap = font_.head(true)->unitsPerEm() / 40;
    moveInk(*stress, breathing->ink.right + gap,
            levelTops ? breathing->ink.top - stress->ink.height() : stress->ink.bottom);
    return true;
}

// A breathing and an oxia or varia that the lookups put on one spot over a
// small letter stand side by side, as over a capital, centred on the
// letter, each as high as it was.
void DesignedPlacement::separateBreathingAndAccent(std::vector<Part>& all) {
    std::vector<Part*> accents = greekAccents(all);
    if (accents.size() != 2 || all[0].mark || all[0].ink.empty) return;
    if (!collide(accents[0]->ink, accents[1]->ink) || !arrangeSideBySide(accents, false)) return;
    Ink pair;
    for (Part* part : accents) pair.include(part->ink);
    int32_t shift = (all[0].ink.left + all[0].ink.right - pair.left - pair.right) / 2;
    for (Part* part : accents) {
        moveInk(*part, part->ink.left + shift, part->ink.bottom);
        part->placed = true;
    }
}

// Marks above that the lookups put on one spot of their base, as fonts
// without mark-to-mark attachment do, stand one over the other: a later one
// moves up clear of an earlier one it runs into, by the gap the font's
// anchors leave over a letter.
void DesignedPlacement::stackMarksOnOneSpot(std::vector<Part>& all) {
    constexpr uint8_t above = 230;
    for (size_t i = 1; i < all.size(); ++i) {
        Part& mark = all[i];
        if (!mark.mark || !mark.placed || mark.ink.empty || classes_.combiningClass(mark.codePoint) != above) continue;
        std::optional<int32_t> top;
        for (size_t k = i - 1; k > 0 && all[k].mark; --k) {
            const Part& other = all[k];
            // Marks set one over the other that merely touch stay.
            bool onOneSpot = collide(other.ink, mark.ink) && mark.ink.bottom < (other.ink.bottom + other.ink.top) / 2;
            if (other.ink.empty || classes_.combiningClass(other.codePoint) != above || !onOneSpot) continue;
            top = std::max(top.value_or(other.ink.top), other.ink.top);
        }
        if (top) moveInk(mark, mark.ink.left, std::max(mark.ink.bottom, *top + gapAbove_ / 2));
    }
}

// A mark that no lookup placed goes on its base's ink: above or below as its
// combining class says, centred, over the marks already on that side in its
// way, with the gap that the font's anchors leave.
void DesignedPlacement::placeOpenMarks(std::vector<Part>& all) {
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
            if (goesBelow(combiningClass))
                bottom = std::min(bottom, below - (touches ? 0 : gapBelow_) - mark.ink.height());
            else
                bottom = std::max(bottom, above + (touches ? 0 : gapAbove_));
        }
        moveInk(mark, left, bottom);
    }
}
