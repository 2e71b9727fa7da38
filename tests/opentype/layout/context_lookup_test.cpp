#include "opentype/layout/context_lookup.h"

#include <gtest/gtest.h>

#include "support/gsub_fixtures.h"
#include "support/layout_tables.h"

namespace {

using namespace testing_support;

const uint16_t f = 6, i = 9, dotlessI = 11, acute = 20, ffi = 30, ff = 31;

LookupBytes substitution(uint16_t from, uint16_t to) { return {1, 0, {singleFormat2Bytes({{from, to}})}}; }

// Glyphs 20 to 29 are marks, the rest bases.
Bytes marksGdef() { return gdefTable(classDefFormat2({{1, 19, 1}, {20, 29, 3}, {30, 39, 1}})); }

// The context lookup is lookup 0, the only one the feature selects; the
// lookups its records name follow it.
GsubFont contextFont(const LookupBytes& context, const std::vector<LookupBytes>& nested) {
    std::vector<LookupBytes> lookups{context};
    lookups.insert(lookups.end(), nested.begin(), nested.end());
    return GsubFont(layoutTableBytes({{"test", {0}}}, lookups), 40, marksGdef());
}

TEST(ContextLookup, ReplacesTheInputGlyphAndGoesOnAfterTheMatch) {
    GsubFont font = contextFont({5, 0, {contextFormat3Bytes({{i}, {acute}}, {{0, 1}})}}, {substitution(i, dotlessI)});
    EXPECT_EQ(font.substituted({i, acute, i, 5, i, acute}),
              (std::vector<uint16_t>{dotlessI, acute, i, 5, dotlessI, acute}));
}

TEST(ContextLookup, RecordBeyondTheInputFails) {
    GsubFont font = contextFont({5, 0, {contextFormat3Bytes({{1}, {2}}, {{2, 1}})}}, {substitution(1, 3)});
    EXPECT_EQ(thrownText([&] {
                  font.substituted({1, 2, 3});
              }),
              "Font \"" + text(font.font.fileName()) +
                  "\", applying OT lookups: Cannot apply lookup at position 2 because the glyph string is not long "
                  "enough.");
}

TEST(ContextLookup, InputAndRecordsStepOverGlyphsTheFlagIgnores) {
    GsubFont font = contextFont({5, 0x0008, {contextFormat3Bytes({{1}, {2}}, {{1, 1}})}}, {substitution(2, 3)});
    EXPECT_EQ(font.substituted({1, acute, 2}), (std::vector<uint16_t>{1, acute, 3}));
}

TEST(ContextLookup, NestedLookupsUseTheContextLookupsFlag) {
    // The ligature lookup itself ignores nothing; the mark between the two f
    // is stepped over because the context lookup ignores marks.
    LookupBytes ligature{4, 0, {ligatureBytes({{f, {{ff, {f}}}}})}};
    GsubFont font = contextFont({5, 0x0008, {contextFormat3Bytes({{f}, {f}}, {{0, 1}})}}, {ligature});
    EXPECT_EQ(font.substituted({f, acute, f}), (std::vector<uint16_t>{ff, acute}));
}

TEST(ContextLookup, NestedLigatureStaysWithinTheInput) {
    LookupBytes ligatures{4, 0, {ligatureBytes({{f, {{ffi, {f, i}}, {ff, {f}}}}})}};
    GsubFont nested = contextFont({5, 0, {contextFormat3Bytes({{f}, {f}}, {{0, 1}})}}, {ligatures});
    EXPECT_EQ(nested.substituted({f, f, i}), (std::vector<uint16_t>{ff, i}));
    GsubFont direct = contextFont(ligatures, {});
    EXPECT_EQ(direct.substituted({f, f, i}), std::vector<uint16_t>{ffi});
}

TEST(ChainingContextLookup, MatchesBacktrackInputAndLookahead) {
    struct Case {
        std::vector<std::vector<uint16_t>> backtrack;
        std::vector<std::vector<uint16_t>> lookahead;
        std::vector<uint16_t> glyphs;
        std::vector<uint16_t> result;
    } cases[] = {
        {{{1}}, {}, {1, 2}, {1, 3}},
        {{{1}}, {}, {2}, {2}},  // the input is the first glyph: nothing before it
        {{{1}}, {}, {5, 2}, {5, 2}},
        {{{1}}, {}, {1, acute, 2}, {1, acute, 3}},  // marks are ignored
        {{{1}, {4}}, {}, {4, 1, 2}, {4, 1, 3}},
        {{{1}, {4}}, {}, {1, 2}, {1, 2}},
        {{}, {{5}}, {2, 5}, {3, 5}},
        {{}, {{5}}, {2}, {2}},  // the look-ahead would need a glyph after the string
        {{}, {{5}, {5}}, {2, 5}, {2, 5}},
    };
    for (const Case& c : cases) {
        LookupBytes chaining{6, 0x0008, {chainingContextFormat3Bytes(c.backtrack, {{2}}, c.lookahead, {{0, 1}})}};
        GsubFont font = contextFont(chaining, {substitution(2, 3)});
        EXPECT_EQ(font.substituted(c.glyphs), c.result) << c.glyphs.size() << " glyphs";
    }
}

TEST(ChainingContextLookup, NestedBacktrackLooksBeforeTheOuterInputButNotBeforeTheString) {
    // The inner chaining lookup runs on glyph 2 within the outer input 2, 2;
    // its backtrack may still see the glyph before the outer input, since the
    // range it looks back in is the whole string.
    LookupBytes inner{6, 0, {chainingContextFormat3Bytes({{1}}, {{2}}, {}, {{0, 2}})}};
    GsubFont font = contextFont({5, 0, {contextFormat3Bytes({{2}, {2}}, {{0, 1}})}}, {inner, substitution(2, 3)});
    EXPECT_EQ(font.substituted({1, 2, 2}), (std::vector<uint16_t>{1, 3, 2}));
    EXPECT_EQ(font.substituted({2, 2}), (std::vector<uint16_t>{2, 2}));
}

TEST(ContextLookup, WithoutInputCoveragesNeverMatches) {
    for (const LookupBytes& context : {LookupBytes{5, 0, {contextFormat3Bytes({}, {{0, 1}})}},
                                       LookupBytes{6, 0, {chainingContextFormat3Bytes({}, {}, {}, {{0, 1}})}}}) {
        GsubFont font = contextFont(context, {substitution(1, 2)});
        EXPECT_EQ(font.substituted({1, 1}), (std::vector<uint16_t>{1, 1}));
    }
}

TEST(ContextLookup, DamagedCoverageDropsTheSubtableUnderItsReadingLine) {
    Bytes badCoverage = Bytes().u16(3).u16(1).u16(0).u16(8).u16(3);  // coverage format 3
    GsubFont font = contextFont({5, 0, {badCoverage}}, {});
    font.font.gsub(true);
    EXPECT_EQ(font.font.warnings,
              std::vector<std::string>{"Font \"" + text(font.font.fileName()) +
                                       "\", extracting 'GSUB' table, Reading context lookup format 3 table: Unknown "
                                       "coverage table version 3; This lookup 5 subtable format 3 will be ignored."});
}

}  // namespace
