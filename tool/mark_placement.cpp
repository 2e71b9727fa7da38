#include "tool/mark_placement.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "opentype/font/font.h"
#include "opentype/glyf/glyph.h"
#include "opentype/gsub/gsub_table.h"
#include "opentype/layout/alternate_selector.h"
#include "opentype/layout/glyph_string.h"
#include "tool/character_classes.h"
#include "tool/legacy_glyph_string.h"
#include "tool/placement_measures.h"
#include "tool/unicode_data.h"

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
// Capital forms' suffixes (SIL's .UCHt: upper-case height).
constexpr const char* capitalSuffixes[] = {".case", ".cap", ".uc", "_cap", ".UCHt"};

bool isCyrillic(uint32_t codePoint) { return codePoint >= 0x0400 && codePoint <= 0x052F; }

constexpr SpacingName spacingNames[] = {
    {0x0300, "grave"},  {0x0301, "acute"},        {0x0302, "circumflex"}, {0x0303, "tilde"},
    {0x0304, "macron"}, {0x0306, "breve"},        {0x0307, "dotaccent"},  {0x0308, "dieresis"},
    {0x030A, "ring"},   {0x030B, "hungarumlaut"}, {0x030C, "caron"},
};

// Takes the alternate of one index wherever a glyph has that many, and
// keeps the most alternates a glyph offered.
class IndexSelector : public OpenType::AlternateSelector {
public:
    explicit IndexSelector(int index) : index_(index) {}
    int chooseAlternate(OpenType::GlyphId, uint16_t alternateCount) override {
        mostOffered = std::max<int>(mostOffered, alternateCount);
        return index_ < alternateCount ? index_ : -1;
    }
    int mostOffered = 0;

private:
    int index_;
};

std::vector<OpenType::GlyphId> shapedGlyphs(OpenType::Font& font, const std::vector<uint32_t>& codePoints,
                                            const PlacementShaping& shaping, const std::vector<OpenType::Tag>& features,
                                            OpenType::AlternateSelector& selector) {
    LegacyGlyphString string(&font);
    string.fill(codePoints);
    string.applyLookups(shaping.script, shaping.language, features, selector);
    std::vector<OpenType::GlyphId> glyphs;
    for (const OpenType::GlyphElementPtr& element : string.elements()) glyphs.push_back(element->glyphId());
    return glyphs;
}

std::vector<OpenType::Tag> withFeature(const std::vector<OpenType::Tag>& features, const OpenType::Tag& feature) {
    std::vector<OpenType::Tag> result = features;
    result.push_back(feature);
    return result;
}

}  // namespace

// Fonts that draw capital forms of their marks substitute them by 'case';
// shaped with it, the font's own anchors place them.
std::optional<std::vector<OpenType::Tag>> MarkPlacement::withCapitalForms(const std::vector<uint32_t>& spelling,
                                                                          const PlacementShaping& shaping) {
    const OpenType::Tag caseFeature("case");
    if (!hasCaseFeature_) {
        util::counted_ptr<OpenType::GSUBTable> gsub = glyphs_.font().gsub(false);
        hasCaseFeature_ = false;
        if (gsub)
            for (const OpenType::FeaturePtr& feature : gsub->featureList().features())
                if (feature->tag() == caseFeature) hasCaseFeature_ = true;
    }
    if (!*hasCaseFeature_ || spelling.size() < 2 ||
        std::find(shaping.features.begin(), shaping.features.end(), caseFeature) != shaping.features.end())
        return std::nullopt;
    std::vector<OpenType::Tag> features = withFeature(shaping.features, caseFeature);
    std::vector<OpenType::GlyphId> plain =
        shapedGlyphs(glyphs_.font(), spelling, shaping, shaping.features, shaping.selector);
    std::vector<OpenType::GlyphId> cased = shapedGlyphs(glyphs_.font(), spelling, shaping, features, shaping.selector);
    if (plain.size() != cased.size() || plain.empty() || plain[0] != cased[0] || plain == cased) return std::nullopt;
    return features;
}

bool MarkPlacement::isApostropheForm(OpenType::GlyphId glyph) {
    if (glyph == 0) return false;
    Ink ink = glyphs_.inkOf(glyph, 0, 0);
    return !ink.empty && ink.height() > ink.width();
}

// A feature of the language system that shaping leaves out may substitute
// the caron after the letter, in context, as a stylistic set or as one of
// its alternates; what it gives is the apostrophe form where that stands
// taller than it is wide (not a flatter caron for capitals or small capitals).
OpenType::GlyphId MarkPlacement::substitutedCaron(const std::vector<Part>& all, const PlacementShaping& shaping) {
    util::counted_ptr<OpenType::GSUBTable> gsub = glyphs_.font().gsub(false);
    if (!gsub) return 0;
    const OpenType::LangSys& langSys = gsub->scriptList().find(shaping.script, shaping.language);
    std::vector<OpenType::GlyphId> shaped{all[0].element->glyphId(), all[1].element->glyphId()};
    for (uint16_t index : langSys.featureIndices()) {
        OpenType::Tag tag = gsub->featureList().featureTag(index);
        if (std::find(shaping.features.begin(), shaping.features.end(), tag) != shaping.features.end()) continue;
        std::vector<OpenType::Tag> features = withFeature(shaping.features, tag);
        for (int alternate = 0, offered = 1; alternate < offered; ++alternate) {
            IndexSelector selector(alternate);
            std::vector<OpenType::GlyphId> glyphs =
                shapedGlyphs(glyphs_.font(), {all[0].codePoint, caron}, shaping, features, selector);
            offered = selector.mostOffered;
            if (glyphs.size() == 2 && glyphs[0] == shaped[0] && glyphs[1] != shaped[1] && isApostropheForm(glyphs[1]))
                return glyphs[1];
        }
    }
    return 0;
}

// The caron in apostrophe form: the one the lookups chose, else the one a
// feature left out substitutes, else the font's alternate caron named as
// fonts name it, else its right single quotation mark.
OpenType::GlyphId MarkPlacement::apostropheCaron(const std::vector<Part>& all, const PlacementShaping& shaping) {
    OpenType::GlyphId shaped = all[1].element->glyphId();
    if (shaped != glyphs_.font().charToGlyph(caron) && isApostropheForm(shaped)) return shaped;
    if (OpenType::GlyphId glyph = substitutedCaron(all, shaping)) return glyph;
    for (const char* name : {"caron.alt", "uni030C.alt", "caroncomb.alt", "caron.salt", "uni030C.salt", "dlLtcaron",
                             "caroncommaaccent", "caronslovak"})
        if (OpenType::GlyphId glyph = glyphs_.glyphNamed(name)) return glyph;
    return glyphs_.glyphOf(0x2019);
}

// ď ť ľ Ľ: the caron, in whatever form the lookups chose, takes its apostrophe form to
// the right of the ascender, its top level with the letter's, the advance
// widened to hold it.
bool MarkPlacement::placeApostropheCaron(std::vector<Part>& all, const PlacementShaping& shaping) {
    if (all.size() != 2 || all[1].codePoint != caron || all[0].ink.empty) return false;
    uint32_t letter = all[0].codePoint;
    if (letter != 0x64 && letter != 0x74 && letter != 0x6C && letter != 0x4C) return false;
    Part& mark = all[1];
    OpenType::GlyphId glyph = apostropheCaron(all, shaping);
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
    // The small letters take it at one height: t's, lower than d's and l's,
    // as high as the font's l.
    int32_t top = base.top;
    if (letter == 0x74) top = std::max(top, glyphs_.inkOf(glyphs_.glyphOf(0x6C), 0, 0).top);
    mark.moveInk(left - widening, top - mark.ink.height());
    return true;
}

// The names a mark's forms are named after: its glyph's and the spacing
// accent's it goes with.
std::vector<util::shared_string> MarkPlacement::stemsOf(const Part& mark) {
    std::vector<util::shared_string> stems{glyphs_.font().glyph(mark.element->glyphId())->name()};
    for (const SpacingName& spacing : spacingNames)
        if (spacing.mark == mark.codePoint) stems.push_back(spacing.name);
    return stems;
}

OpenType::GlyphId MarkPlacement::withCapitalSuffix(const util::shared_string& name) {
    for (const char* suffix : capitalSuffixes)
        if (OpenType::GlyphId glyph = glyphs_.glyphNamed(name + suffix)) return glyph;
    return 0;
}

// A mark's capital form is named after its glyph or after the spacing accent
// it goes with, with the suffix .case, .cap, .uc, _cap or .UCHt.
OpenType::GlyphId MarkPlacement::capitalForm(const Part& mark) {
    for (const util::shared_string& stem : stemsOf(mark))
        if (OpenType::GlyphId glyph = withCapitalSuffix(stem)) return glyph;
    return 0;
}

// A mark's Cyrillic form is named after its glyph or its spacing accent with
// a suffix beginning ".cy" (Liberation Sans's breve.cyr, SIL's
// uni0306.CyShortMrkAlt) or the prefix "cyr" (DejaVu Serif's cyrbreve); a
// capital's is that name with a capital form's suffix, or the prefix before
// the capital spacing accent's name (cyrBreve). Capital says which it found.
OpenType::GlyphId MarkPlacement::cyrillicForm(const Part& mark, bool& capital) {
    for (const util::shared_string& stem : stemsOf(mark)) {
        util::shared_string name = glyphs_.firstNameStartingWith(stem + ".cy");
        if (name.empty()) name = glyphs_.firstNameStartingWith(stem + ".Cy");
        bool prefixed = name.empty();
        if (prefixed) name = "cyr" + stem;
        OpenType::GlyphId small = glyphs_.glyphNamed(name);
        if (small == 0) continue;
        if (capital) {
            OpenType::GlyphId form = withCapitalSuffix(name);
            if (form == 0 && prefixed) {
                std::string initial(stem.begin(), stem.end());
                initial[0] = char(std::toupper(static_cast<unsigned char>(initial[0])));
                form = glyphs_.glyphNamed("cyr" + util::shared_string(initial.c_str()));
            }
            if (form != 0) return form;
        }
        capital = false;
        return small;
    }
    return 0;
}

// Puts the form across where the mark's ink stood, its bottom at the height
// given; a form drawn as a spacing accent keeps the pen where it was.
void MarkPlacement::replaceMark(Part& mark, OpenType::GlyphId form, int32_t bottom) {
    Ink replaced = mark.ink;
    mark.element->setGlyphId(form);
    mark.shift(0, 0, -int32_t(mark.element->advance()));
    mark.ink = glyphs_.inkOf(form, mark.pen, 0);
    mark.moveInk((replaced.left + replaced.right - mark.ink.width()) / 2, bottom);
}

// The glyph the lookups give a mark over a Latin capital A, and how far
// above A's top its ink begins; nothing where A or the mark has no ink.
std::optional<MarkPlacement::OverCapital> MarkPlacement::overLatinCapital(uint32_t mark,
                                                                          const PlacementShaping& shaping) {
    auto found = overLatinCapital_.find(mark);
    if (found != overLatinCapital_.end()) return found->second;
    constexpr uint32_t capitalA = 0x41;
    std::optional<OverCapital>& result = overLatinCapital_[mark];
    if (glyphs_.font().charToGlyph(capitalA) == 0) return result;
    LegacyGlyphString string(&glyphs_.font());
    string.fill({capitalA, mark});
    string.applyLookups(OpenType::Tag("latn"), OpenType::Tag("DFLT"), shaping.features, shaping.selector);
    std::vector<Part> parts = glyphs_.parts(string, {capitalA, mark}, classes_);
    if (parts.size() == 2 && !parts[0].ink.empty && !parts[1].ink.empty)
        result = OverCapital{parts[1].element->glyphId(), parts[1].ink.bottom - parts[0].ink.top};
    return result;
}

// Designers set the mark over a Greek or Cyrillic capital as over a Latin
// one. Where the lookups put it lower there than over A, by more than a
// fortieth of the em (DejaVu's Greek anchors), it takes the glyph and the height over the letter's top that
// the lookups give it over A, centred where it stood.
void MarkPlacement::placeAsOverLatinCapitals(std::vector<Part>& all, const PlacementShaping& shaping) {
    constexpr uint32_t firstNonLatin = 0x0370;
    constexpr uint8_t above = 230;
    if (all.size() < 2 || all[0].mark || all[0].ink.empty || all[0].codePoint < firstNonLatin ||
        !classes_.isCapital(all[0].codePoint))
        return;
    Part& mark = all[1];
    if (!mark.mark || mark.ink.empty || classes_.combiningClass(mark.codePoint) != above) return;
    std::optional<OverCapital> latin = overLatinCapital(mark.codePoint, shaping);
    // Less than a round letter's overshoot more is no other convention.
    int32_t overshoot = glyphs_.unitsPerEm() / 40;
    if (!latin || all[0].ink.top + latin->gap <= mark.ink.bottom + overshoot || laterPointsNamed(all, 1)) return;
    replaceMark(mark, latin->glyph, all[0].ink.top + latin->gap);
}

// Designers draw the marks of Cyrillic letters in the font's Cyrillic forms
// where it has them (the breve of й and ў). Each takes the mark's place: a
// capital's own form drawn clear of the capital as high as it is drawn,
// another as far above or below where the mark stood as it is drawn above or
// below the mark (DejaVu Serif draws its capital form low, as its marks).
void MarkPlacement::takeCyrillicForms(std::vector<Part>& all) {
    if (all.empty() || all[0].mark || !isCyrillic(all[0].codePoint)) return;
    for (size_t i = 1; i < all.size() && all[i].mark; ++i) {
        Part& mark = all[i];
        if (mark.ink.empty || mark.element->glyphId() != glyphs_.font().charToGlyph(mark.codePoint)) continue;
        bool capital = classes_.isCapital(all[0].codePoint);
        OpenType::GlyphId form = cyrillicForm(mark, capital);
        if (form == 0 || laterPointsNamed(all, i)) continue;
        Ink drawn = glyphs_.inkOf(form, 0, 0), own = glyphs_.inkOf(mark.element->glyphId(), 0, 0);
        if (drawn.empty) continue;
        bool asDrawn = capital && drawn.bottom >= all[0].ink.top;
        replaceMark(mark, form, asDrawn ? drawn.bottom : mark.ink.bottom + drawn.bottom - own.bottom);
    }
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
        // A form that a lookup chose, such as the font's 'case' form, stays.
        if (mark.element->glyphId() != glyphs_.font().charToGlyph(mark.codePoint)) continue;
        OpenType::GlyphId glyph = capitalForm(mark);
        if (glyph == 0 || laterPointsNamed(all, i)) continue;
        replaceMark(mark, glyph, first ? glyphs_.inkOf(glyph, 0, 0).bottom : mark.ink.bottom);
    }
}

// Two marks in a row are one glyph where the font draws them so, named as
// the glyph list names a sequence of characters (DejaVu's uni03080301), for
// a capital with a capital form's suffix first (Liberation Sans's
// uni03080301.cap).
OpenType::GlyphId MarkPlacement::pairForm(const Part& first, const Part& second, bool capital) {
    util::shared_string name = "uni" + codePointDigits(first.codePoint) + codePointDigits(second.codePoint);
    if (capital)
        if (OpenType::GlyphId glyph = withCapitalSuffix(name)) return glyph;
    return glyphs_.glyphNamed(name);
}

// The pair's glyph stands as high as it is drawn, centred where the two
// marks stood, where it is drawn for such a letter: clear of its top by no
// more than a tenth of the em (DejaVu's stand over capitals, and are moved
// down over small letters by as much as its designers chose). The second
// mark becomes an empty glyph.
void MarkPlacement::takePairForms(std::vector<Part>& all) {
    constexpr uint8_t above = 230;
    OpenType::GlyphId empty = glyphs_.glyphOf(0x20);
    if (empty == 0 || !glyphs_.inkOf(empty, 0, 0).empty || all.empty() || all[0].mark) return;
    bool capital = classes_.isCapital(all[0].codePoint);
    for (size_t i = 1; i + 1 < all.size(); ++i) {
        Part &first = all[i], &second = all[i + 1];
        if (!first.mark || !second.mark || first.ink.empty || second.ink.empty ||
            classes_.combiningClass(first.codePoint) != above || classes_.combiningClass(second.codePoint) != above)
            continue;
        OpenType::GlyphId glyph = pairForm(first, second, capital);
        if (glyph == 0 || laterPointsNamed(all, i)) continue;
        Ink drawn = glyphs_.inkOf(glyph, 0, 0);
        int32_t clearance = drawn.bottom - all[0].ink.top;
        if (drawn.empty || clearance < 0 || clearance > glyphs_.unitsPerEm() / 10) continue;
        Ink both = first.ink;
        both.include(second.ink);
        for (Part* part : {&first, &second}) {
            part->element->setGlyphId(part == &first ? glyph : empty);
            part->shift(0, 0, -int32_t(part->element->advance()));
            OpenType::Coordinates offset = part->element->offset();
            part->ink = glyphs_.inkOf(part->element->glyphId(), part->pen + offset.x, offset.y);
            part->placed = true;
        }
        first.moveInk((both.left + both.right - first.ink.width()) / 2, drawn.bottom);
        ++i;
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
