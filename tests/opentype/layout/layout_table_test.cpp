/*
 * Checks how a layout table picks and runs lookups, reports bad indices and versions, and is
 * written back. Each test builds a GSUB, GPOS or GDEF table as bytes, puts it in a font, and then
 * shapes a few glyphs, catches the error text or compares the serialised bytes with the input.
 * Most lookups here are single substitutions with distinct results, so the final glyph shows which
 * lookups ran and in what order.
 */
#include "opentype/layout/layout_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "opentype/gsub/gsub_table.h"
#include "opentype/layout/gdef_table.h"
#include "support/gpos_fixtures.h"
#include "support/layout_tables.h"
#include "support/table_fixtures.h"

namespace {

using namespace testing_support;
using OpenType::Tag;

// A lookup of type 1 with flag 0 and one subtable that turns a single glyph into another and
// leaves the rest alone.
LookupBytes substitution(uint16_t from, uint16_t to) { return {1, 0, {singleFormat2Bytes({{from, to}})}}; }

TEST(LayoutTable, FindsTheLanguageSystemWithoutFallingBackToAnotherScript) {
    // Each language system's 'test' feature turns glyph 1 into a glyph of its own.
    Bytes gsub = layoutTableBytes(
        {{"cyrl", std::nullopt, {{"SRB ", {{2}}}}}, {"latn", LangSysBytes{{0}}, {{"TRK ", {{1}}}}}},
        {{"test", {0}}, {"test", {1}}, {"test", {2}}}, {substitution(1, 2), substitution(1, 3), substitution(1, 4)});
    GsubFont font(gsub);
    // For latn, the unlisted AZE falls back to the script's default language system and gives 2.
    // For cyrl there is no default, so only SRB matches and other languages leave glyph 1 as it
    // is. A script that isn't listed, grek, selects nothing, although latn has a default.
    struct Case {
        Tag script;
        Tag language;
        uint16_t result;
    } cases[] = {
        {"latn", "DFLT", 2}, {"latn", "TRK ", 3}, {"latn", "AZE ", 2}, {"cyrl", "SRB ", 4},
        {"cyrl", "AZE ", 1}, {"cyrl", "DFLT", 1}, {"grek", "DFLT", 1},
    };
    for (const Case& c : cases) {
        OpenType::GlyphString string(&font.font);
        font.fill(string, {1});
        FixedSelector selector(-1);
        font.font.gsub(true)->applyLookups(string, c.script, c.language, {Tag("test")}, selector);
        EXPECT_EQ(font.glyphIds(string), std::vector<uint16_t>{c.result})
            << c.script.text() << " " << c.language.text();
    }
}

TEST(LayoutTable, AppliesTheRequiredFeatureWhateverTheWantedTags) {
    // Feature 1 is an ordinary feature of the language system and feature 0 its required one.
    LangSysBytes langSys{{1}, 0};
    Bytes gsub = layoutTableBytes({{"latn", langSys, {}}}, {{"rqrd", {0}}, {"test", {1}}},
                                  {substitution(1, 2), substitution(5, 6)});
    GsubFont font(gsub);
    // No feature has the wanted tag. Glyph 1 still changes through the required feature, while 5
    // stays because 'test' is listed but not asked for.
    EXPECT_EQ(font.substituted({1, 5}, {Tag("none")}), (std::vector<uint16_t>{2, 5}));
}

TEST(LayoutTable, RunsSelectedLookupsInLookupListOrder) {
    // Lookups 1, 2, 3 turn 1 into 2, 2 into 3, 3 into 4: only that order
    // carries glyph 1 through to 4.
    Bytes gsub = layoutTableBytes({{"ccmp", {3, 1}}, {"liga", {2}}},
                                  {substitution(20, 21), substitution(1, 2), substitution(2, 3), substitution(3, 4)});
    GsubFont font(gsub);
    // Running feature by feature would fail here: 'ccmp' would try lookup 3 in vain, then turn 1
    // into 2, and 'liga' would stop at 3. Merged and sorted, lookups 1, 2 and 3 lead to 4.
    EXPECT_EQ(font.substituted({1}, {Tag("ccmp"), Tag("liga")}), std::vector<uint16_t>{4});
    // The order in which the caller names the tags must not matter either.
    EXPECT_EQ(font.substituted({1}, {Tag("liga"), Tag("ccmp")}), std::vector<uint16_t>{4});
}

TEST(LayoutTable, EachRequestRunsTheLookupsOfItsOwnFeatures) {
    // Feature 'aaaa' turns glyph 1 into 2, 'bbbb' into 5, both into 3; asked
    // in turn of one table, each request gets its own lookups, not the last
    // request's.
    Bytes gsub = layoutTableBytes({{"aaaa", {0}}, {"bbbb", {1, 2}}},
                                  {substitution(1, 2), substitution(2, 3), substitution(1, 5)});
    GsubFont font(gsub);
    // With both features, lookup 0 makes 2 and lookup 1 makes 3, which lookup 2 no longer matches.
    // With 'bbbb' alone, lookup 1 finds no glyph 2 and lookup 2 gives 5. 'aaaa' is asked twice in
    // a row and once more after other requests, so a kept selection must be matched to its
    // features.
    struct Case {
        std::vector<Tag> features;
        uint16_t result;
    } cases[] = {
        {{Tag("aaaa")}, 2}, {{Tag("aaaa")}, 2}, {{Tag("bbbb")}, 5}, {{Tag("aaaa"), Tag("bbbb")}, 3}, {{}, 1},
        {{Tag("aaaa")}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(font.substituted({1}, c.features), std::vector<uint16_t>{c.result}) << c.features.size();
}

TEST(LayoutTable, RunsALookupOnceHoweverOftenItIsSelected) {
    // Adding 1 to every glyph shows each extra run.
    LookupBytes increment{1, 0, {singleFormat1Bytes({1, 2, 3, 4}, 1)}};
    // Feature 0 is listed twice and 'liga' names lookup 0 twice, so the lookup is named four times
    // in all. Run each time, it would turn glyph 1 into 5 instead of 2.
    LangSysBytes langSys{{0, 1, 0}};
    Bytes gsub = layoutTableBytes({{"latn", langSys, {}}}, {{"ccmp", {0}}, {"liga", {0, 0}}}, {increment});
    GsubFont font(gsub);
    EXPECT_EQ(font.substituted({1}, {Tag("ccmp"), Tag("liga")}), std::vector<uint16_t>{2});
}

TEST(LayoutTable, RejectsAnUnknownVersionWhenTheFontDecodesIt) {
    // Version 1.1 is refused in the mode GsubFont uses by default; full mode, tested below,
    // accepts it.
    GsubFont font(layoutTableBytes({}, {}, {}, 0x00010001));
    EXPECT_EQ(
        thrownText([&] { font.font.gsub(true); }),
        "Font \"" + text(font.font.fileName()) + "\", extracting 'GSUB' table: Unknown layout table version 10001.");
}

// FeatureVariations with one record: at wght from 0.5 to 1.0 (never at the
// default instance) feature 0 is replaced by a feature of lookup 1.
Bytes featureVariationsBytes() {
    // A condition of format 1 on axis 0. The limits are 2.14 fixed-point numbers: 0x2000 is 0.5
    // and 0x4000 is 1.0.
    Bytes condition = Bytes().u16(1).u16(0).i16(0x2000).i16(0x4000);
    // The offset 6 counts from the start of the set, past its 2-byte count and this 4-byte offset.
    Bytes conditionSet = Bytes().u16(1).u32(6).append(condition);
    Bytes alternateFeature = Bytes().u16(0).u16(1).u16(1);
    // The header takes 2 + 2 + 2 bytes and the one record 2 + 4, so the alternate feature starts
    // at 12.
    Bytes substitution = Bytes().u16(1).u16(0).u16(1).u16(0).u32(12).append(alternateFeature);
    uint32_t conditionSetOffset = 16;
    // The set is 14 bytes long, which puts the substitution at 16 + 14 = 30.
    uint32_t substitutionOffset = conditionSetOffset + static_cast<uint32_t>(conditionSet.size());
    return Bytes()
        .u16(1)
        .u16(0)
        .u32(1)
        .u32(conditionSetOffset)
        .u32(substitutionOffset)
        .append(conditionSet)
        .append(substitution);
}

// Version 1.1 in full mode: the default instance's features apply and the
// table is written back as read.
TEST(LayoutTable, FullModeReadsVersion11LeavingItsFeatureVariationsAside) {
    Bytes gsub = layoutTableBytes({{"latn", LangSysBytes{{0}}, {}}}, {{"test", {0}}},
                                  {substitution(1, 2), substitution(1, 3)}, 0x00010001, featureVariationsBytes());
    // The same version with no FeatureVariations table, which the version allows.
    Bytes withoutVariations =
        layoutTableBytes({{"latn", LangSysBytes{{0}}, {}}}, {{"test", {0}}}, {substitution(1, 2)}, 0x00010001);
    for (const Bytes& table : {gsub, withoutVariations}) {
        GsubFont font(table, 40, Bytes(), OpenType::LayoutMode::full);
        // Lookup 0 gives 2; had the variation been applied, lookup 1 would give 3.
        EXPECT_EQ(font.substituted({1}), std::vector<uint16_t>{2});
        EXPECT_EQ(blockBytes(font.font.gsub(true)->serialise()), table.data());
        EXPECT_TRUE(font.font.warnings.empty());
    }
}

TEST(LayoutTable, FullModeRefusesFeatureVariationsBeyondTheTableAndOtherVersions) {
    Bytes beyond = layoutTableBytes({}, {}, {}, 0x00010001);
    // The FeatureVariations offset is the 32-bit field at byte 10, so byte 12 is its low half.
    // Pointing it at the very end of the table makes the first read there fail.
    beyond.patch16(12, static_cast<uint32_t>(beyond.size()));
    struct Case {
        Bytes table;
        std::string message;
    } cases[] = {
        {beyond, "Bounds checking error while reading 4 bytes from position " + std::to_string(beyond.size())},
        {layoutTableBytes({}, {}, {}, 0x00010002), "Unknown layout table version 10002"},
        {layoutTableBytes({}, {}, {}, 0x00020000), "Unknown layout table version 20000"},
    };
    for (const Case& c : cases) {
        GsubFont font(c.table, 40, Bytes(), OpenType::LayoutMode::full);
        EXPECT_EQ(thrownText([&] { font.font.gsub(true); }),
                  "Font \"" + text(font.font.fileName()) + "\", extracting 'GSUB' table: " + c.message + ".");
    }
}

TEST(LayoutTable, ReportsFeatureAndLookupIndicesBeyondTheirLists) {
    // The bad feature index is tried both as an ordinary and as the required feature; the bad
    // lookup index follows a valid one, so the whole list must be checked.
    struct Case {
        LangSysBytes langSys;
        std::vector<FeatureBytes> features;
        std::string message;
    } cases[] = {
        {{{7}}, {{"test", {0}}}, "Feature index 7 out of bounds"},
        {{{}, 7}, {{"test", {0}}}, "Feature index 7 out of bounds"},
        {{{0}}, {{"test", {0, 5}}}, "Lookup index 5 out of bounds."},
    };
    for (const Case& c : cases) {
        GsubFont font(layoutTableBytes({{"latn", c.langSys, {}}}, c.features, {substitution(1, 2)}));
        // Every request fails alike: a failed selection is not kept.
        for (int request = 0; request < 2; ++request) {
            EXPECT_EQ(thrownText([&] { font.substituted({1}); }), lookupsError(font.font.fileName(), c.message));
        }
    }
}

// Fonts without lookups of a table's kind may give 0 for its lists' offsets
// in the header: the lists are then empty, shaping with them changes nothing
// and features and lookups named from elsewhere are out of bounds.
TEST(LayoutTable, AZeroListOffsetIsAnEmptyList) {
    // Byte positions in the header of the three 16-bit list offsets, which follow the 4-byte
    // version.
    constexpr size_t scripts = 4, features = 6, lookups = 8;
    struct Case {
        // Zeroing only the scripts is harmless, since no language system is left to name a
        // feature. Zeroing the features or the lookups is an error only when something still
        // refers to an index in them.
        std::vector<size_t> zeroed;
        std::vector<FeatureBytes> features;
        std::string message;
    } cases[] = {
        {{scripts, features, lookups}, {{"test", {0}}}, ""},
        {{scripts}, {{"test", {0}}}, ""},
        {{lookups}, {{"test", {}}}, ""},
        {{features}, {{"test", {0}}}, "Feature index 0 out of bounds"},
        {{lookups}, {{"test", {0}}}, "Lookup index 0 out of bounds."},
    };
    for (const Case& c : cases) {
        Bytes gsub = layoutTableBytes(c.features, {substitution(1, 2)});
        for (size_t position : c.zeroed) gsub.patch16(position, 0);
        GsubFont font(gsub);
        auto table = font.font.gsub(true);
        auto zeroed = [&](size_t position) {
            return std::find(c.zeroed.begin(), c.zeroed.end(), position) != c.zeroed.end();
        };
        EXPECT_EQ(table->scriptList().scripts().empty(), zeroed(scripts));
        EXPECT_EQ(table->featureList().features().empty(), zeroed(features));
        EXPECT_EQ(table->lookupList().lookups().empty(), zeroed(lookups));
        if (c.message.empty()) {
            EXPECT_EQ(font.substituted({1}), std::vector<uint16_t>{1});
        } else {
            EXPECT_EQ(thrownText([&] { font.substituted({1}); }), lookupsError(font.font.fileName(), c.message));
        }
        // The zero offsets must survive writing rather than be replaced by offsets to empty lists.
        EXPECT_EQ(blockBytes(table->serialise()), gsub.data());
        EXPECT_TRUE(font.font.warnings.empty());
    }
}

TEST(LayoutTable, ListsTheLanguageTagsOfAScriptSortedOnce) {
    LangSysBytes any{{}};
    Bytes gsub =
        layoutTableBytes({{"latn", any, {{"TRK ", any}, {"AZE ", any}, {"TRK ", any}}}, {"cyrl", {}, {}}}, {}, {});
    GsubFont font(gsub);
    auto table = font.font.gsub(true);
    // DFLT stands for the script's default language system, so it appears for latn but not for
    // cyrl, which has none. TRK is in the table twice and listed once.
    EXPECT_EQ(table->languageTags(Tag("latn")), (std::vector<Tag>{Tag("AZE "), Tag("DFLT"), Tag("TRK ")}));
    EXPECT_TRUE(table->languageTags(Tag("cyrl")).empty());
    EXPECT_TRUE(table->languageTags(Tag("grek")).empty());
}

TEST(LayoutTable, EachIsWrittenBackAsRead) {
    // Each holds what decoding drops or never reaches (a lookup of an unknown
    // type, bytes after its end), which a table rebuilt from its decoded form
    // would lose.
    Bytes gdef = gdefTable(classDefFormat2({{1, 2, 1}, {3, 3, 3}}), classDefFormat2({{3, 3, 1}})).u16(0xABCD);
    // GSUB defines lookup types 1 to 8 and GPOS 1 to 9, so type 9 here and type 10 below are
    // unknown and get dropped on decoding.
    Bytes gsub = layoutTableBytes({{"test", {0, 1}}}, {substitution(1, 2), {9, 0, {Bytes().u16(1)}}}).u16(0xABCD);
    Bytes gpos = gposBytes({{2, 0, {pairFormat1Bytes({{1, {{2, {40, 0}}}}})}}, {10, 0, {Bytes().u16(1)}}}).u16(0xABCD);
    LayoutFont font(gpos, gdef, gsub);
    struct Case {
        Tag tag;
        // A plain pointer, so the font has to keep its decoded tables for as long as the cases are
        // used.
        OpenType::Table* table;
        const Bytes& bytes;
    } cases[] = {{Tag("GDEF"), font.font.gdef(true).get(), gdef},
                 {Tag("GSUB"), font.font.gsub(true).get(), gsub},
                 {Tag("GPOS"), font.font.gpos(true).get(), gpos}};
    // Counted after the cases are set up, because requesting the tables there is what decodes
    // them.
    EXPECT_EQ(font.font.warnings.size(), 2u);  // the two lookups dropped
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag.text());
        EXPECT_EQ(c.table->tag(), c.tag);
        EXPECT_EQ(blockBytes(c.table->serialise()), c.bytes.data());
    }
}

}  // namespace
