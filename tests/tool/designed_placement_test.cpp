#include "tool/designed_placement.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "opentype/glyf/glyph.h"
#include "support/data_files.h"
#include "support/gpos_fixtures.h"
#include "support/layout_tables.h"
#include "support/outline_font.h"
#include "support/recording_font.h"
#include "tool/glyph_names.h"
#include "tool/legacy_glyph_string.h"

namespace {

using namespace testing_support;

// Glyphs as rectangles (units per em 1000): a base letter and an Epsilon of
// ink (100, 0) to (500, 700) and advance 600; marks drawn left of their
// origin at small-letter height; a space; a spacing breve with side bearings
// of 50.
const std::vector<BoxGlyph> glyphs = {
    {0, 0, 0, 0, 500},           // .notdef
    {100, 0, 500, 700, 600},     // 1: A and a
    {-300, 400, -100, 500, 0},   // 2: U+0301
    {-300, 400, -100, 500, 0},   // 3: U+0308
    {-300, -150, -100, -50, 0},  // 4: U+0323
    {0, 0, 0, 0, 500},           // 5: space
    {50, 500, 250, 650, 300},    // 6: U+02D8
    {100, 0, 500, 700, 600},     // 7: U+0395
    {-300, 750, -100, 820, 0},   // 8: acutecomb.case
    {50, 760, 250, 800, 300},    // 9: dieresis.uc, drawn as a spacing accent
    {100, 0, 200, 1000, 300},    // 10: l
    {-300, 800, -100, 900, 0},   // 11: U+030C
    {50, 700, 150, 1000, 200},   // 12: U+2019
    {-40, 500, 40, 1000, 0},     // 13: caron.alt
    {320, 400, 520, 500, 600},   // 14: a mark's outline moved right by 620
    {100, 400, 300, 500, 400},   // 15: a mark's outline moved right by 400
};
const std::vector<std::string> glyphNames = {
    ".notdef",        "A",           "acutecomb", "uni0308", "uni0323",    "space",     "breve", "Epsilon",
    "acutecomb.case", "dieresis.uc", "l",         "uni030C", "quoteright", "caron.alt", "moved", "narrow"};

// 'post' 2.0 naming the glyphs.
Bytes postWithNames(const std::vector<std::string>& names) {
    Bytes post;
    post.u32(0x00020000).u32(0).i16(-100).i16(50).u32(0).u32(0).u32(0).u32(0).u32(0);
    post.u16(static_cast<uint32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) post.u16(static_cast<uint32_t>(258 + i));
    for (const std::string& name : names) post.u8(static_cast<uint32_t>(name.size())).text(name);
    return post;
}
const CodeMap codes = {{0x41, 1},  {0x61, 1}, {0x313, 3}, {0x301, 2}, {0x308, 3},
                       {0x323, 4}, {0x20, 5}, {0x2D8, 6}, {0x395, 7}};

// Where a glyph's ink begins: its left edge and its bottom.
struct InkCorner {
    int32_t left;
    int32_t bottom;
    friend bool operator==(const InkCorner& a, const InkCorner& b) { return a.left == b.left && a.bottom == b.bottom; }
    friend std::ostream& operator<<(std::ostream& stream, const InkCorner& ink) {
        return stream << "(" << ink.left << ", " << ink.bottom << ")";
    }
};

class DesignedPlacementTest : public testing::Test {
protected:
    // gpos: the font's positioning, feature 'test' of script 'latn'.
    // gsub: the font's substitutions, none of them in feature 'test'.
    void load(const CodeMap& mappings, const Bytes& gpos = Bytes(),
              const std::vector<std::string>& postNames = glyphNames, const Bytes& gdef = Bytes(),
              const Bytes& gsub = Bytes()) {
        FontBuilder builder = boxFont(glyphs, mappings);
        builder.table("post", postWithNames(postNames));
        if (gpos.size() != 0) builder.table("GPOS", gpos);
        if (gsub.size() != 0) builder.table("GSUB", gsub);
        if (gdef.size() != 0) builder.table("GDEF", gdef);
        font = std::make_unique<RecordingFont>(OpenType::LayoutMode::full);
        font->read(builder.write().c_str());
        CharacterClasses classes;
        classes.combining = {{0x301, 230}, {0x308, 230}, {0x313, 230}, {0x323, 220}, {0x345, 240}};
        classes.capitals = {0x41, 0x410};
        classes.characterGlyphNames = {{0x1FCE, "psilioxia"}};
        placement = std::make_unique<DesignedPlacement>(*font, names, classes);
    }

    // The string of the code points, shaped and placed.
    std::unique_ptr<LegacyGlyphString> placed(const std::vector<uint32_t>& codePoints, uint32_t character = 0xE000) {
        auto string = std::make_unique<LegacyGlyphString>(font.get());
        string->fill(codePoints);
        FixedSelector declining(-1);
        OpenType::Tag script("latn"), language("DFLT");
        std::vector<OpenType::Tag> features{OpenType::Tag("test")};
        DesignedPlacement::Shaping shaping{script, language, features, declining};
        string->applyLookups(script, language, placement->features(codePoints, shaping), declining);
        placement->apply(*string, codePoints, character, shaping);
        return string;
    }

    std::vector<InkCorner> inks(LegacyGlyphString& string) {
        std::vector<InkCorner> result;
        int32_t pen = 0;
        for (const OpenType::GlyphElementPtr& element : string.elements()) {
            OpenType::GlyphPtr glyph = font->glyph(element->glyphId());
            glyph->refreshBounds();
            result.push_back({pen + element->offset().x + glyph->metric().leftSideBearing,
                              element->offset().y + glyph->bounds().yMin});
            pen += element->advance();
        }
        return result;
    }

    static uint32_t total(const LegacyGlyphString& string) {
        uint32_t sum = 0;
        for (const OpenType::GlyphElementPtr& element : string.elements()) sum += element->advance();
        return sum;
    }

    std::unique_ptr<RecordingFont> font;
    GlyphNameList names;
    std::unique_ptr<DesignedPlacement> placement;
};

// Without anchors the gap is a sixteenth of the em, 62: each mark goes
// centred on the base, above or below by its class, the second above on the
// first; the mark below moves down only as far as the gap needs.
TEST_F(DesignedPlacementTest, MarksNoLookupPlacedGoOnTheirBase) {
    load(codes);
    auto string = placed({0x61, 0x301, 0x308, 0x323});
    EXPECT_EQ(inks(*string), (std::vector<InkCorner>{{100, 0}, {200, 700 + 62}, {200, 762 + 100 + 62}, {200, -162}}));
    EXPECT_EQ(total(*string), 600u);
}

// The acute attached by the font's anchors stays where they put it; the
// dieresis no lookup placed goes over it, with the gap the anchors leave
// between a and its acute (100).
TEST_F(DesignedPlacementTest, AnAttachedMarkIsNotMoved) {
    Bytes gpos = gposBytes({{4, 0, {markBaseBytes({{2, {0, {-200, 400}}}}, {{1, {Point{300, 800}}}}, 1)}}});
    load(codes, gpos);
    auto string = placed({0x61, 0x301, 0x308});
    EXPECT_EQ(inks(*string), (std::vector<InkCorner>{{100, 0}, {200, 800}, {200, 900 + 100}}));
}

// A space and a mark: the mark's ink gets an advance of its own with the
// side bearings of the spacing breve (50 and 50), or, without spacing
// accents, centred in the space's advance. A Greek one (U+0384) stands as
// high as beside a capital (Alpha's top and a quarter of its height, 725),
// centred in the advance of the font's spacing tonos (glyph 12, 200).
// A mark that anchors on the space raise (by 300) comes down to where it is
// drawn. Where three of four spacing accents are their marks moved right by 620
// into an advance of 600, every spacing accent is drawn so, Greek ones too;
// two of three are too few, and the side bearings are those most spacing
// accents have (the median: 100 and 100 of U+02D9 and U+02DA, not 320 and
// 80 of U+02D8). A spacing acute mirrors the font's spacing grave: in its
// advance (600), its ink as far from the right as the grave's from the left
// (the grave, glyph 14, centred at 420: the acute at 180).
TEST_F(DesignedPlacementTest, ASpacingAccentStandsInItsOwnAdvance) {
    const CodeMap moved = {{0x301, 2},  {0x20, 5},   {0x306, 2},  {0x307, 2},  {0x302, 2},  {0x30C, 2},
                           {0x2D8, 14}, {0x2D9, 15}, {0x2C6, 14}, {0x2C7, 14}, {0x384, 12}, {0x391, 7}};
    CodeMap tooFew = moved;
    tooFew.erase(0x2C7);
    tooFew[0x2DA] = 15;
    CodeMap withGrave = codes;
    withGrave[0x60] = 14;
    struct Case {
        const char* what;
        CodeMap mappings;
        uint32_t character;
        InkCorner mark;
        uint32_t advance;
        Bytes gpos;
    } cases[] = {
        {"with a spacing breve", codes, 0xB4, {50, 400}, 50 + 200 + 50, Bytes()},
        {"without spacing accents", {{0x301, 2}, {0x20, 5}}, 0xB4, {150, 400}, 500, Bytes()},
        {"Greek", {{0x301, 2}, {0x20, 5}, {0x384, 12}, {0x391, 7}}, 0x384, {0, 725 - 100}, 200, Bytes()},
        {"drawn as its mark moved", moved, 0xB4, {-300 + 620, 400}, 600, Bytes()},
        {"Greek, drawn as its mark moved", moved, 0x384, {-300 + 620, 400}, 600, Bytes()},
        {"too few moved alike", tooFew, 0xB4, {100, 400}, 100 + 200 + 100, Bytes()},
        {"mirroring the spacing grave", withGrave, 0xB4, {600 - 420 - 100, 400}, 600, Bytes()},
        {"raised by anchors on the space",
         codes,
         0xB4,
         {50, 400},
         50 + 200 + 50,
         gposBytes({{4, 0, {markBaseBytes({{2, {0, {-200, 400}}}}, {{5, {Point{250, 700}}}}, 1)}}})},
    };
    for (const Case& c : cases) {
        load(c.mappings, c.gpos);
        auto string = placed({0x20, 0x301}, c.character);
        EXPECT_EQ(inks(*string)[1], c.mark) << c.what;
        EXPECT_EQ(total(*string), c.advance) << c.what;
    }
}

// A Greek spacing accent of a breathing and an oxia: the two stand side by
// side, a fortieth of the em (25) apart, and the pair is centred where the
// breathing alone would stand (its mark's centre moved right by 620: 420).
TEST_F(DesignedPlacementTest, AGreekSpacingAccentSetsItsBreathingBesideItsAccent) {
    load(
        {{0x20, 5}, {0x313, 3}, {0x301, 2}, {0x306, 2}, {0x302, 2}, {0x30C, 2}, {0x2D8, 14}, {0x2C6, 14}, {0x2C7, 14}});
    auto string = placed({0x20, 0x313, 0x301}, 0x1FCE);
    int32_t left = 420 - (200 + 25 + 200) / 2;
    EXPECT_EQ(inks(*string), (std::vector<InkCorner>{{0, 0}, {left, 400}, {left + 225, 400}}));
    EXPECT_EQ(total(*string), 600u);
}

// A Greek spacing accent of two marks takes the font's spacing accents of
// each, as drawn, in the advance of the first (400): psili (glyph 15) and
// oxia (glyph 6) side by side, a fortieth of the em (25) apart with level
// tops, the pair centred where the psili is drawn (200); an oxia over the
// dieresis (glyph 15) half the gap over it (62 / 2). Without the spacing oxia
// the marks stay the combining ones.
TEST_F(DesignedPlacementTest, AGreekSpacingPairTakesTheSpacingAccentsOfEach) {
    const CodeMap mapped = {{0x20, 5}, {0x313, 3}, {0x308, 3}, {0x301, 2}, {0x1FBF, 15}, {0x00A8, 15}, {0x1FFD, 6}};
    CodeMap withoutOxia = mapped;
    withoutOxia.erase(0x1FFD);
    struct Case {
        const char* what;
        CodeMap mappings;
        std::vector<uint32_t> text;
        std::vector<OpenType::GlyphId> glyphs;
        std::vector<InkCorner> marks;
    } cases[] = {
        {"a breathing and an oxia", mapped, {0x20, 0x313, 0x301}, {5, 15, 6}, {{100 - 112, 400}, {325 - 112, 350}}},
        {"a dieresis and an oxia", mapped, {0x20, 0x308, 0x301}, {5, 15, 6}, {{100, 400}, {50, 500 + 31}}},
        {"without the spacing oxia", withoutOxia, {0x20, 0x308, 0x301}, {5, 3, 2}, {}},
    };
    for (const Case& c : cases) {
        load(c.mappings);
        auto string = placed(c.text, 0x1FCE);
        std::vector<OpenType::GlyphId> glyphIds;
        for (const OpenType::GlyphElementPtr& element : string->elements()) glyphIds.push_back(element->glyphId());
        EXPECT_EQ(glyphIds, c.glyphs) << c.what;
        if (c.marks.empty()) continue;
        std::vector<InkCorner> corners = inks(*string);
        EXPECT_EQ(std::vector<InkCorner>(corners.begin() + 1, corners.end()), c.marks) << c.what;
        EXPECT_EQ(total(*string), 400u) << c.what;
    }
}

// Tonos on a capital Epsilon: the accent moves to the origin with its top a
// quarter of its height over the letter (725), and the letter moves right
// until its stem is 6% of the em (60) clear of the accent, widening the
// advance by as much. Where the font has the spacing accent for the marks
// (its psili U+1FBF, or U+1FCE for psili and oxia: glyph 6), that takes the
// first mark's place as high as it is drawn, the second mark becoming the
// empty space. A letter that leaves more room at the accent's height (glyph
// 14, from 320) keeps its place, and the accent moves right into the room,
// 60 clear of it.
TEST_F(DesignedPlacementTest, AGreekCapitalTakesItsAccentOnTheLeft) {
    CodeMap withPsili = codes, withPsiliAndOxia = codes, roomy = codes;
    withPsili[0x1FBF] = 6;
    withPsiliAndOxia[0x1FCE] = 6;
    roomy[0x395] = 14;
    struct Case {
        const char* what;
        CodeMap mappings;
        std::vector<uint32_t> text;
        std::vector<OpenType::GlyphId> glyphs;
        InkCorner letter;
        int32_t shift;
        InkCorner accent;
    } cases[] = {
        {"the combining tonos", codes, {0x395, 0x301}, {7, 2}, {100, 0}, 200 + 60 - 100, {0, 725 - 100}},
        {"the spacing psili", withPsili, {0x395, 0x313}, {7, 6}, {100, 0}, 200 + 60 - 100, {0, 500}},
        {"the spacing psili and oxia",
         withPsiliAndOxia,
         {0x395, 0x313, 0x301},
         {7, 6, 5},
         {100, 0},
         200 + 60 - 100,
         {0, 500}},
        {"room under the letter's top", roomy, {0x395, 0x301}, {14, 2}, {320, 400}, 0, {320 - 60 - 200, 525 - 100}},
    };
    for (const Case& c : cases) {
        load(c.mappings);
        auto string = placed(c.text);
        std::vector<OpenType::GlyphId> glyphIds;
        for (const OpenType::GlyphElementPtr& element : string->elements()) glyphIds.push_back(element->glyphId());
        EXPECT_EQ(glyphIds, c.glyphs) << c.what;
        EXPECT_EQ(inks(*string)[0], (InkCorner{c.letter.left + c.shift, c.letter.bottom})) << c.what;
        EXPECT_EQ(inks(*string)[1], c.accent) << c.what;
        EXPECT_EQ(total(*string), uint32_t(600 + c.shift)) << c.what;
    }
}

// A mark that no lookup placed still goes on a Greek capital whose accent
// stands on its left: the dot below centred under the letter moved right
// (by 200 + 60 - 100), a sixteenth of the em (62) under it.
TEST_F(DesignedPlacementTest, AnOpenMarkGoesOnAGreekCapitalWithItsAccentOnTheLeft) {
    load(codes);
    auto string = placed({0x395, 0x301, 0x323});
    constexpr int32_t shift = 200 + 60 - 100;
    EXPECT_EQ(inks(*string)[2], (InkCorner{200 + shift, -62 - 100}));
}

// A capital takes the capital forms of its marks, found by the mark's glyph
// name (acutecomb.case) or the spacing accent's (dieresis.uc or dieresis_cap,
// whose advance goes), and they are then placed as any mark no lookup
// placed. Epsilon is no capital here: its acute stays the small letters' one.
TEST_F(DesignedPlacementTest, CapitalsTakeTheCapitalFormsOfTheirMarks) {
    for (const char* name : {"dieresis.uc", "dieresis_cap"}) {
        std::vector<std::string> named = glyphNames;
        named[9] = name;
        load(codes, Bytes(), named);
        auto string = placed({0x41, 0x301, 0x308});
        std::vector<OpenType::GlyphId> glyphIds;
        for (const OpenType::GlyphElementPtr& element : string->elements()) glyphIds.push_back(element->glyphId());
        EXPECT_EQ(glyphIds, (std::vector<OpenType::GlyphId>{1, 8, 9})) << name;
        EXPECT_EQ(inks(*string), (std::vector<InkCorner>{{100, 0}, {200, 762}, {200, 762 + 70 + 62}})) << name;
        EXPECT_EQ(total(*string), 600u) << name;
    }
}

// A Cyrillic letter's mark takes the font's Cyrillic form of it, named after
// the mark's glyph (acutecomb.cyr, acutecomb.CyShortMrkAlt) or its spacing
// accent (cyracute): where the anchors put the acute (ink (200, 800)), as
// much higher as the form is drawn above the acute (glyph 9: 760 against
// 400). A capital takes its own form: drawn clear of the letter (glyph 8,
// acutecomb.cyr.UCHt) as high as it is drawn, drawn low (glyph 15, cyrAcute)
// moved as the acute was. A Latin letter keeps the acute.
TEST_F(DesignedPlacementTest, CyrillicLettersTakeTheCyrillicFormsOfTheirMarks) {
    const Bytes gpos = gposBytes({{4, 0, {markBaseBytes({{2, {0, {-200, 400}}}}, {{1, {Point{300, 800}}}}, 1)}}});
    CodeMap cyrillic = codes;
    cyrillic[0x430] = 1;
    cyrillic[0x410] = 1;
    struct Case {
        std::vector<std::pair<size_t, const char*>> names;
        uint32_t letter;
        OpenType::GlyphId mark;
        InkCorner ink;
    } cases[] = {
        {{{9, "acutecomb.cyr"}}, 0x430, 9, {200, 800 + 760 - 400}},
        {{{9, "acutecomb.CyShortMrkAlt"}}, 0x430, 9, {200, 800 + 760 - 400}},
        {{{9, "cyracute"}}, 0x430, 9, {200, 800 + 760 - 400}},
        {{{9, "acutecomb.cyr"}, {8, "acutecomb.cyr.UCHt"}}, 0x410, 8, {200, 750}},
        {{{9, "cyracute"}, {15, "cyrAcute"}}, 0x410, 15, {200, 800}},
        {{{9, "acutecomb.cyr"}}, 0x61, 2, {200, 800}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> named = glyphNames;
        for (const auto& [glyph, name] : c.names) named[glyph] = name;
        load(cyrillic, gpos, named);
        auto string = placed({c.letter, 0x301});
        EXPECT_EQ((*std::next(string->elements().begin()))->glyphId(), c.mark) << c.names.back().second;
        EXPECT_EQ(inks(*string)[1], c.ink) << c.names.back().second;
        EXPECT_EQ(total(*string), 600u) << c.names.back().second;
    }
}

// A mark over a Cyrillic capital (glyph 7) that the anchors put lower than
// over A (100 over A's top, ink from 800) stands as over A, centred where it
// stood: put 20 over the letter, it goes up to 100; put 90 over it, less
// than a fortieth of the em (25) lower, it stays.
TEST_F(DesignedPlacementTest, MarksOverOtherCapitalsStandAsOverLatinOnes) {
    CodeMap cyrillic = codes;
    cyrillic[0x410] = 7;
    std::vector<std::string> withoutCapitalForms = glyphNames;
    withoutCapitalForms[8] = "other";
    for (int16_t over : {20, 90}) {
        load(cyrillic,
             gposBytes({{4,
                         0,
                         {markBaseBytes({{2, {0, {-200, 400}}}},
                                        {{1, {Point{300, 800}}}, {7, {Point{300, int16_t(700 + over)}}}}, 1)}}}),
             withoutCapitalForms);
        auto string = placed({0x410, 0x301});
        EXPECT_EQ(inks(*string)[1], (InkCorner{200, over == 20 ? 800 : 700 + over})) << over;
    }
}

// The font's 'case' feature substitutes the capital form (glyph 8, named so
// that no name finds it) for the acute: shaped with it, the form's own anchor
// places it. Not on a small letter, and not where 'case' changes the
// capital too (the acute then finds no form by name either).
TEST_F(DesignedPlacementTest, CapitalsTakeTheFormsOfTheCaseFeature) {
    std::vector<std::string> unnamed = glyphNames;
    unnamed[8] = "other";
    Bytes gpos = gposBytes({{4, 0, {markBaseBytes({{8, {0, {-200, 750}}}}, {{1, {Point{300, 800}}}}, 1)}}});
    auto caseFeature = [](const std::map<uint16_t, uint16_t>& substitutes) {
        return layoutTableBytes({{"case", {0}}}, {{1, 0, {singleFormat2Bytes(substitutes)}}});
    };
    struct Case {
        const char* what;
        uint32_t letter;
        Bytes gsub;
        OpenType::GlyphId acute;
        InkCorner ink;
    } cases[] = {
        {"a capital", 0x41, caseFeature({{2, 8}}), 8, {200, 800}},
        {"a small letter", 0x61, caseFeature({{2, 8}}), 2, {200, 762}},
        {"'case' changing the capital", 0x41, caseFeature({{1, 7}, {2, 8}}), 2, {200, 762}},
    };
    for (const Case& c : cases) {
        load({{0x41, 1}, {0x61, 1}, {0x301, 2}}, gpos, unnamed, Bytes(), c.gsub);
        auto string = placed({c.letter, 0x301});
        EXPECT_EQ(string->elements().back()->glyphId(), c.acute) << c.what;
        EXPECT_EQ(inks(*string)[1], c.ink) << c.what;
    }
}

// An acute and a dieresis in a row take the font's glyph for the two, named
// as the glyph list names the sequence (glyph 9, ink 760 to 800, for a
// capital under its capital form's name first): as high as it is drawn,
// centred where the two marks stood (over the base, ink 200 to 400), the
// dieresis becoming the empty space. A glyph drawn off the letter's top (glyph
// 10, from the baseline) is passed over.
TEST_F(DesignedPlacementTest, TwoMarksTakeTheFontsGlyphForThePair) {
    struct Case {
        const char* what;
        OpenType::GlyphId named;
        const char* name;
        std::vector<OpenType::GlyphId> glyphs;
        InkCorner first;
    } cases[] = {
        {"the pair's glyph", 9, "uni03010308", {1, 9, 5}, {200, 760}},
        {"its capital form", 9, "uni03010308.cap", {1, 9, 5}, {200, 760}},
        {"a glyph drawn for another letter", 10, "uni03010308", {1, 2, 3}, {200, 762}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> named = glyphNames;
        named[8] = "other";
        named[9] = "unused";
        named[c.named] = c.name;
        load(codes, Bytes(), named);
        auto string = placed({0x41, 0x301, 0x308});
        std::vector<OpenType::GlyphId> glyphIds;
        for (const OpenType::GlyphElementPtr& element : string->elements()) glyphIds.push_back(element->glyphId());
        EXPECT_EQ(glyphIds, c.glyphs) << c.what;
        EXPECT_EQ(inks(*string)[1], c.first) << c.what;
        EXPECT_EQ(total(*string), 600u) << c.what;
    }
}

// A breathing and an oxia drawn on one spot over a small letter stand side
// by side, a fortieth of the em (25) apart, the pair centred on the letter.
TEST_F(DesignedPlacementTest, ABreathingAndAnAccentOnOneSpotStandSideBySide) {
    load(codes);
    auto string = placed({0x61, 0x313, 0x301});
    int32_t shift = (100 + 500 - 300 - 725) / 2;
    EXPECT_EQ(inks(*string), (std::vector<InkCorner>{{100, 0}, {300 + shift, 400}, {525 + shift, 400}}));
}

// A Greek small letter with psili and oxia takes the font's spacing accent
// for the two (glyph 6) as high as it is drawn, the oxia becoming the empty
// space: centred on the letter's ink where no lookup placed the marks, where
// the lookups centred them otherwise (both marks by 'GDEF', on one anchor,
// ink 300 to 500).
// The font's own glyph for U+1FCE, found by name ("uni" or its character
// name), comes before the composite the run added for it.
TEST_F(DesignedPlacementTest, AGreekSmallLetterTakesTheSpacingFormOfItsAccents) {
    const CodeMap mapped = {{0x3B1, 1}, {0x313, 3}, {0x301, 2}, {0x20, 5}, {0x1FCE, 6}};
    CodeMap unmapped = mapped;
    unmapped.erase(0x1FCE);
    Bytes gpos = gposBytes(
        {{4, 0, {markBaseBytes({{2, {0, {-200, 400}}}, {3, {0, {-200, 400}}}}, {{1, {Point{400, 800}}}}, 1)}}});
    struct Case {
        const char* what;
        CodeMap mappings;
        Bytes gpos;
        const char* name;
        bool addedComposite;
        InkCorner accent;
    } cases[] = {
        {"no lookup placed the marks", mapped, Bytes(), "uni1FCE", false, {200, 500}},
        {"the lookups placed them", mapped, gpos, "uni1FCE", false, {300, 500}},
        {"the run added a composite for it", unmapped, Bytes(), "uni1FCE", true, {200, 500}},
        {"named after the character", unmapped, Bytes(), "psilioxia", false, {200, 500}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> named = glyphNames;
        named[6] = c.name;
        load(c.mappings, c.gpos, named, gdefTable(classDefFormat2({{2, 4, 3}})));
        if (c.addedComposite) {
            LegacyGlyphString added(font.get());
            added.fill({0x20});
            font->addMapping(0x1FCE, added.buildComposite("added"));
        }
        auto string = placed({0x3B1, 0x313, 0x301}, 0x1F04);
        std::vector<OpenType::GlyphId> glyphIds;
        for (const OpenType::GlyphElementPtr& element : string->elements()) glyphIds.push_back(element->glyphId());
        EXPECT_EQ(glyphIds, (std::vector<OpenType::GlyphId>{1, 6, 5})) << c.what;
        EXPECT_EQ(inks(*string)[1], c.accent) << c.what;
        EXPECT_EQ(total(*string), 600u) << c.what;
    }
}

// Anchors that put the acute and the dieresis (marks by 'GDEF') on one spot
// of the base (both at ink (200, 800)): the dieresis moves up over the acute
// by half the gap the anchors leave over the letter (100 / 2). A dieresis
// that reaches only into the acute's top half stays.
TEST_F(DesignedPlacementTest, MarksOnOneSpotStandOneOverTheOther) {
    struct Case {
        const char* what;
        Point dieresisAnchor;
        InkCorner dieresis;
    } cases[] = {
        {"on one spot", {-200, 400}, {200, 900 + 50}},
        {"reaching into the top half", {-200, 340}, {200, 860}},
    };
    for (const Case& c : cases) {
        Bytes gpos = gposBytes(
            {{4,
              0,
              {markBaseBytes({{2, {0, {-200, 400}}}, {3, {0, c.dieresisAnchor}}}, {{1, {Point{300, 800}}}}, 1)}}});
        load(codes, gpos, glyphNames, gdefTable(classDefFormat2({{2, 4, 3}})));
        auto string = placed({0x61, 0x301, 0x308});
        EXPECT_EQ(inks(*string)[2], c.dieresis) << c.what;
    }
}

// A mark that becomes a glyph of its own. ľ: the caron takes the font's
// alternate caron (glyph 13, tall and narrow) by name or by a substitution
// that shaping leaves out (after l in context, or an alternate in 'salt',
// where the first alternate, wider than tall, is passed over), else its right
// quotation mark (also where a stylistic set gives only a flatter caron), a
// twentieth of the em (50) right of the stem, its top level with the
// letter's (t's with l's, 1000), the advance grown to hold it. With
// ypogegrammeni a Greek capital takes the iota after it: the font's
// prosgegrammeni where it stands on the baseline, else its small iota (glyph
// 10), each with its own advance; where the font draws its prosgegrammeni
// under the baseline, the ypogegrammeni stays under the letter (placed as
// any mark no lookup placed).
TEST_F(DesignedPlacementTest, SomeMarksBecomeGlyphsOfTheirOwn) {
    std::vector<std::string> withoutAlternate = glyphNames;
    withoutAlternate[13] = "other";
    const CodeMap carons = {{0x6C, 10}, {0x30C, 11}, {0x2019, 12}};
    Bytes afterL =
        layoutTableBytes({{"calt", {0}}}, {{6, 0, {chainingContextFormat3Bytes({{10}}, {{11}}, {}, {{0, 1}})}},
                                           {1, 0, {singleFormat2Bytes({{11, 13}})}}});
    Bytes alternates = layoutTableBytes({{"salt", {0}}}, {{3, 0, {glyphSetsBytes(1, {{11, {15, 13}}})}}});
    Bytes flatter = layoutTableBytes({{"ss07", {0}}}, {{1, 0, {singleFormat2Bytes({{11, 15}})}}});
    struct Case {
        const char* what;
        CodeMap mappings;
        std::vector<std::string> postNames;
        Bytes gsub;
        std::vector<uint32_t> text;
        OpenType::GlyphId glyph;
        InkCorner ink;
        uint32_t advance;
    } cases[] = {
        {"the alternate caron", carons, glyphNames, Bytes(), {0x6C, 0x30C}, 13, {250, 500}, 250 + 80},
        {"the quotation mark", carons, withoutAlternate, Bytes(), {0x6C, 0x30C}, 12, {250, 700}, 250 + 100},
        {"a caron substituted after l", carons, withoutAlternate, afterL, {0x6C, 0x30C}, 13, {250, 500}, 250 + 80},
        {"an alternate caron", carons, withoutAlternate, alternates, {0x6C, 0x30C}, 13, {250, 500}, 250 + 80},
        {"a flatter caron", carons, withoutAlternate, flatter, {0x6C, 0x30C}, 12, {250, 700}, 250 + 100},
        {"t, as high as l",
         {{0x74, 1}, {0x6C, 10}, {0x30C, 11}},
         glyphNames,
         Bytes(),
         {0x74, 0x30C},
         13,
         {550, 500},
         550 + 80},
        {"a prosgegrammeni on the baseline",
         {{0x391, 7}, {0x345, 4}, {0x3B9, 10}, {0x1FBE, 12}},
         glyphNames,
         Bytes(),
         {0x391, 0x345},
         12,
         {600 + 50, 700},
         600 + 200},
        {"a prosgegrammeni under the baseline",
         {{0x391, 7}, {0x345, 4}, {0x3B9, 10}, {0x1FBE, 4}},
         glyphNames,
         Bytes(),
         {0x391, 0x345},
         4,
         {200, -162},
         600},
        {"no prosgegrammeni",
         {{0x391, 7}, {0x345, 4}, {0x3B9, 10}},
         glyphNames,
         Bytes(),
         {0x391, 0x345},
         10,
         {600 + 100, 0},
         600 + 300},
    };
    for (const Case& c : cases) {
        load(c.mappings, Bytes(), c.postNames, Bytes(), c.gsub);
        auto string = placed(c.text);
        EXPECT_EQ(string->elements().back()->glyphId(), c.glyph) << c.what;
        EXPECT_EQ(inks(*string)[1], c.ink) << c.what;
        EXPECT_EQ(total(*string), c.advance) << c.what;
    }
}

// Latvian letters are spelt with the comma below the font has (ņ, Ķ), ģ with
// the turned comma above; without the comma, and for other letters (ş),
// the decomposition stays.
TEST_F(DesignedPlacementTest, LatvianCedillasAreSpeltAsCommas) {
    struct Case {
        const char* what;
        CodeMap mappings;
        uint32_t character;
        std::vector<uint32_t> decomposition;
        std::vector<uint32_t> spelling;
    } cases[] = {
        {"n", {{0x326, 4}, {0x312, 2}}, 0x146, {0x6E, 0x327}, {0x6E, 0x326}},
        {"K", {{0x326, 4}, {0x312, 2}}, 0x136, {0x4B, 0x327}, {0x4B, 0x326}},
        {"g", {{0x326, 4}, {0x312, 2}}, 0x123, {0x67, 0x327}, {0x67, 0x312}},
        {"without the comma", {{0x312, 2}}, 0x146, {0x6E, 0x327}, {0x6E, 0x327}},
        {"s", {{0x326, 4}, {0x312, 2}}, 0x15F, {0x73, 0x327}, {0x73, 0x327}},
    };
    for (const Case& c : cases) {
        load(c.mappings);
        EXPECT_EQ(placement->spelling(c.character, c.decomposition), c.spelling) << c.what;
    }
}

// Combining classes, capitals and the glyph names of modifier symbols and
// Greek characters.
TEST(CharacterClasses, ReadsWhatThePlacementAsks) {
    std::string path = writeTextFile("UnicodeData.txt",
                                     "0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;\n"
                                     "02D8;BREVE;Sk;0;ON;<compat> 0020 0306;;;;N;SPACING BREVE;;;;\n"
                                     "0301;COMBINING ACUTE ACCENT;Mn;230;NSM;;;;;N;NON-SPACING ACUTE;;;;\n"
                                     "1FBE;GREEK PROSGEGRAMMENI;Ll;0;L;03B9;;;;N;;;0399;;0399\n"
                                     "1FCE;GREEK PSILI AND OXIA;Sk;0;ON;0020 0313 0301;;;;N;;;;;\n");
    CharacterClasses classes = CharacterClasses::read(path.c_str());
    EXPECT_EQ(classes.combiningClass(0x0301), 230);
    EXPECT_EQ(classes.combiningClass(0x0041), 0);
    EXPECT_TRUE(classes.isCapital(0x0041));
    EXPECT_FALSE(classes.isCapital(0x02D8));
    EXPECT_EQ(text(classes.characterGlyphName(0x1FCE)), "psilioxia");
    EXPECT_EQ(text(classes.characterGlyphName(0x02D8)), "breve");
    EXPECT_EQ(text(classes.characterGlyphName(0x1FBE)), "prosgegrammeni");
    EXPECT_TRUE(classes.characterGlyphName(0x0041).empty());
}

TEST(PlacementNamed, NamesShapedOrDesigned) {
    EXPECT_EQ(placementNamed(nullptr), Placement::shaped);
    EXPECT_EQ(placementNamed(""), Placement::shaped);
    EXPECT_EQ(placementNamed("shaped"), Placement::shaped);
    EXPECT_EQ(placementNamed("designed"), Placement::designed);
    EXPECT_EQ(placementNamed("Designed"), std::nullopt);
}

}  // namespace
