/*
 * Shapes short glyph strings with small fixture fonts and compares the outcome with figures worked
 * out by hand. A LayoutFont takes its tables in the order GPOS, GDEF, GSUB, with empty Bytes for a
 * table left out. A string made for that font is filled with glyph indices and passed to
 * applyLookups, and placed() turns its elements into comparable values. The later tests question
 * the font itself: its language tags, its failure on a bad table and its progress reports.
 */
#include <gtest/gtest.h>

#include "opentype/layout/glyph_string.h"
#include "support/gpos_fixtures.h"
#include "support/layout_tables.h"
#include "support/recording_progress.h"

namespace {

using namespace testing_support;
using OpenType::Tag;

// Remembers where its elements were when the substitutions were done.
class WatchedString : public OpenType::GlyphString {
public:
    using GlyphString::GlyphString;
    // Runs between substitution and positioning. The elements are copied because positioning goes
    // on to change the same string.
    void substitutionsDone() override {
        ++hookCalls;
        atHook = placed(*this);
    }

    int hookCalls = 0;
    std::vector<Placed> atHook;
};

Bytes oneToTwo() { return layoutTableBytes({{"test", {0}}}, {{1, 0, {singleFormat2Bytes({{1, 2}})}}}); }
// The coverage holds glyph 2 alone, so glyph 1 is placed only after oneToTwo() has turned it into
// 2. Value format 0x0001 announces a single value, the x placement 40.
Bytes placeTwo() {
    return gposBytes({{1, 0, {OffsetBytes().u16(1).offset(coverageBytes({2})).u16(0x0001).u16(40).bytes()}}});
}

TEST(Shaping, SubstitutesThenCallsTheHookThenPositions) {
    const Placed one{1, 501, 0, 0};
    const Placed two{2, 502, 0, 0};
    const Placed twoPlaced{2, 502, 40, 0};
    struct Case {
        const char* what;
        Bytes gsub;
        Bytes gpos;
        std::vector<Placed> atHook;
        std::vector<Placed> result;
    } cases[] = {
        {"both tables", oneToTwo(), placeTwo(), {two}, {twoPlaced}},
        {"neither table", Bytes(), Bytes(), {one}, {one}},
        {"positioning only", Bytes(), placeTwo(), {one}, {one}},
        {"substitution only", oneToTwo(), Bytes(), {two}, {two}},
    };
    for (const Case& c : cases) {
        LayoutFont font(c.gpos, Bytes(), c.gsub);
        WatchedString string(&font.font);
        font.fill(string, {1});
        FixedSelector selector(-1);
        string.applyLookups(Tag("latn"), Tag("DFLT"), {Tag("test")}, selector);
        // The count is 1 without tables too: the hook does not depend on a lookup having been
        // applied.
        EXPECT_EQ(string.hookCalls, 1) << c.what;
        EXPECT_EQ(string.atHook, c.atHook) << c.what;
        EXPECT_EQ(placed(string), c.result) << c.what;
    }
}

TEST(Shaping, MarksSeparatedFromTheirComponentsByALigatureAttachToThem) {
    // Glyphs 10 to 19 are marks. The ligature 1, 2, 3 -> 20 skips marks, so a
    // mark after glyph 1 has two components after its own.
    Bytes gdef = gdefTable(classDefFormat2({{1, 9, 1}, {10, 19, 3}, {20, 29, 2}}));
    // Lookup flag 0x0008 ignores marks, so 1, 10, 2, 3 still matches 1, 2, 3, and the mark ends up
    // after the ligature.
    Bytes gsub = layoutTableBytes({{"test", {0}}}, {{4, 0x0008, {ligatureBytes({{1, {{20, {2, 3}}}}})}}});
    Bytes gpos =
        gposBytes({{5,
                    0,
                    {markLigatureBytes({{10, {0, {0, 600}}}},
                                       {{20, {{Point{100, 700}}, {Point{300, 700}}, {Point{500, 700}}}}}, 1)}}});
    LayoutFont font(gpos, gdef, gsub);
    OpenType::GlyphString string(&font.font);
    font.fill(string, {1, 10, 2, 3});
    FixedSelector selector(-1);
    string.applyLookups(Tag("latn"), Tag("DFLT"), {Tag("test")}, selector);
    // The first component's anchor (100, 700) less the mark's (0, 600) gives (100, 100). The mark
    // stands after the ligature's advance of 520, so x becomes 100 - 520 = -420.
    EXPECT_EQ(placed(string), (std::vector<Placed>{{20, 520, 0, 0}, {10, 510, 100 - 520, 100}}));
}

TEST(Shaping, LanguageTagsJoinThoseOfBothTables) {
    LangSysBytes none;
    // With nullopt the GSUB script has no default language system, so the DFLT expected for latn
    // comes from GPOS.
    Bytes gsub = layoutTableBytes({{"latn", std::nullopt, {{"TRK ", none}, {"AZE ", none}}}}, {}, {});
    Bytes gpos = layoutTableBytes({{"grek", none, {}}, {"latn", none, {{"TRK ", none}, {"DEU ", none}}}}, {}, {});
    LayoutFont font(gpos, Bytes(), gsub);
    // The union is sorted, and TRK, present in both tables, appears once.
    EXPECT_EQ(font.font.languageTags(Tag("latn")),
              (std::vector<Tag>{Tag("AZE "), Tag("DEU "), Tag("DFLT"), Tag("TRK ")}));
    EXPECT_EQ(font.font.languageTags(Tag("grek")), std::vector<Tag>{Tag("DFLT")});
    EXPECT_EQ(font.font.languageTags(Tag("cyrl")), std::vector<Tag>{});
}

TEST(Shaping, AnUnreadableSubstitutionTableFailsBothEntryPoints) {
    // The version word is 0x00010001, which the message prints in hexadecimal without leading
    // zeros.
    LayoutFont font(placeTwo(), Bytes(), layoutTableBytes({}, {}, {}, 0x00010001));
    std::string failure =
        "Font \"" + text(font.font.fileName()) + "\", extracting 'GSUB' table: Unknown layout table version 10001.";
    EXPECT_EQ(thrownText([&] { font.font.languageTags(Tag("latn")); }), failure);
    // The second use of the table must fail with the same text, although the first has already
    // failed.
    OpenType::GlyphString string(&font.font);
    font.fill(string, {2});
    FixedSelector selector(-1);
    EXPECT_EQ(thrownText([&] { string.applyLookups(Tag("latn"), Tag("DFLT"), {Tag("test")}, selector); }), failure);
}

TEST(Shaping, ExtractAllTablesReportsTablesThenGlyphDataThenNames) {
    LayoutFont font(placeTwo(), Bytes(), oneToTwo());
    RecordingProgress progress;
    font.font.extractAllTables(&progress);
    // Totals are running sums of the task weights: 10 for tables, 20 for glyph data, 10 for names.
    EXPECT_EQ(progress.totals, (std::vector<double>{10, 30, 40}));
    // One step of the first task per table, then the glyph data and the
    // glyph names within their weights.
    ASSERT_GT(progress.reports.size(), 9u);
    // Nine equal steps share the first 10: report 0 is 10 / 9, report 8 exactly 10.
    for (size_t i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(progress.reports[i], 10.0 * double(i + 1) / 9) << i;
    for (size_t i = 9; i < progress.reports.size(); ++i) {
        EXPECT_GE(progress.reports[i], progress.reports[i - 1]) << i;
        EXPECT_LE(progress.reports[i], 40) << i;
    }
    // Past 30 the last task, the names, has begun to report.
    EXPECT_GT(progress.reports.back(), 30);
    EXPECT_TRUE(font.font.gsub(false));
    EXPECT_TRUE(font.font.gpos(false));
    EXPECT_EQ(font.font.glyphs().size(), 40u);
}

}  // namespace
