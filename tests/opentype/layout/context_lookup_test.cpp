/*
 * Checks contextual substitution, lookup types 5 and 6, by running glyph strings through small
 * fonts built in memory. Each font has the context lookup as lookup 0, and its records start
 * nested lookups from index 1 on, at positions counted within the matched input. The tests cover
 * what a match may see, how far a nested lookup may reach, and which glyphs the lookup flag hides.
 * The layout mode decides the rest: classic mode drops formats 1 and 2 and fails on a record
 * beyond the input, while full mode reads those formats and passes over such a record.
 */
#include "opentype/layout/context_lookup.h"

#include <gtest/gtest.h>

#include "support/gsub_fixtures.h"
#include "support/layout_tables.h"

namespace {

using namespace testing_support;

// The tests that ignore marks need acute to stay within 20 to 29 and the other glyphs outside it,
// since marksGdef assigns the classes by these ranges.
const uint16_t f = 6, i = 9, dotlessI = 11, acute = 20, ffi = 30, ff = 31;

// The braces give the lookup type, the lookup flag and the subtables, in that order; here a single
// substitution that ignores nothing.
LookupBytes substitution(uint16_t from, uint16_t to) { return {1, 0, {singleFormat2Bytes({{from, to}})}}; }

// Glyphs 20 to 29 are marks, the rest bases.
Bytes marksGdef() { return gdefTable(classDefFormat2({{1, 19, 1}, {20, 29, 3}, {30, 39, 1}})); }

// The context lookup is lookup 0, the only one the feature selects; the
// lookups its records name follow it.
GsubFont contextFont(const LookupBytes& context, const std::vector<LookupBytes>& nested,
                     OpenType::LayoutMode mode = OpenType::LayoutMode::classic) {
    // The order fixes the numbering: nested[0] becomes lookup 1, nested[1] lookup 2. A record {0,
    // 1} therefore runs nested[0] at the first input glyph.
    std::vector<LookupBytes> lookups{context};
    lookups.insert(lookups.end(), nested.begin(), nested.end());
    return GsubFont(layoutTableBytes({{"test", {0}}}, lookups), 40, marksGdef(), mode);
}

TEST(ContextLookup, ReplacesTheInputGlyphAndGoesOnAfterTheMatch) {
    // After the match at 0 and 1 the search resumes at 2. The i there is followed by 5 and stays
    // as it is, and the i at 4 matches again.
    GsubFont font = contextFont({5, 0, {contextFormat3Bytes({{i}, {acute}}, {{0, 1}})}}, {substitution(i, dotlessI)});
    EXPECT_EQ(font.substituted({i, acute, i, 5, i, acute}),
              (std::vector<uint16_t>{dotlessI, acute, i, 5, dotlessI, acute}));
}

TEST(ContextLookup, RecordBeyondTheInputFails) {
    // The string does have a glyph at position 2, but the matched input is only {1, 2}. The limit
    // is the end of the input, not of the string, in spite of the wording of the message.
    GsubFont font = contextFont({5, 0, {contextFormat3Bytes({{1}, {2}}, {{2, 1}})}}, {substitution(1, 3)});
    EXPECT_EQ(thrownText([&] {
                  font.substituted({1, 2, 3});
              }),
              lookupsError(font.font.fileName(),
                           "Cannot apply lookup at position 2 because the glyph string is not long enough"));
}

TEST(ContextLookup, InputAndRecordsStepOverGlyphsTheFlagIgnores) {
    // Flag 0x0008 ignores marks. Record position 1 counts matched glyphs only, so it names the 2
    // at string index 2 and not the acute at index 1.
    GsubFont font = contextFont({5, 0x0008, {contextFormat3Bytes({{1}, {2}}, {{1, 1}})}}, {substitution(2, 3)});
    EXPECT_EQ(font.substituted({1, acute, 2}), (std::vector<uint16_t>{1, acute, 3}));
}

TEST(ContextLookup, NestedLookupsUseTheContextLookupsFlag) {
    // The ligature lookup itself ignores nothing; the mark between the two f
    // is stepped over because the context lookup ignores marks.
    LookupBytes ligature{4, 0, {ligatureBytes({{f, {{ff, {f}}}}})}};
    GsubFont font = contextFont({5, 0x0008, {contextFormat3Bytes({{f}, {f}}, {{0, 1}})}}, {ligature});
    // The two f become one glyph at the place of the first, and the mark that was stepped over is
    // kept behind it.
    EXPECT_EQ(font.substituted({f, acute, f}), (std::vector<uint16_t>{ff, acute}));
}

TEST(ContextLookup, NestedLigatureStaysWithinTheInput) {
    LookupBytes ligatures{4, 0, {ligatureBytes({{f, {{ffi, {f, i}}, {ff, {f}}}}})}};
    // The set for f tries ffi before ff. Nested, only the two matched f are in reach, so ffi fails
    // for want of its i and ff is formed. Run directly, the same lookup sees the whole string and
    // forms ffi.
    GsubFont nested = contextFont({5, 0, {contextFormat3Bytes({{f}, {f}}, {{0, 1}})}}, {ligatures});
    EXPECT_EQ(nested.substituted({f, f, i}), (std::vector<uint16_t>{ff, i}));
    GsubFont direct = contextFont(ligatures, {});
    EXPECT_EQ(direct.substituted({f, f, i}), std::vector<uint16_t>{ffi});
}

TEST(ChainingContextLookup, MatchesBacktrackInputAndLookahead) {
    // Backtrack coverages are listed from the input outwards: {{1}, {4}} wants 1 right before the
    // input and 4 before that, so it matches the string 4, 1, 2. Look-ahead coverages go in string
    // order.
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
    // Lookup 0 is the outer context, lookup 1 the inner chaining one and lookup 2 the substitution
    // that the inner record names. In {1, 2, 2} the outer match starts at index 1 and the inner
    // backtrack finds the 1 at index 0. In {2, 2} nothing lies before the match, so the inner
    // lookup does not apply.
    GsubFont font = contextFont({5, 0, {contextFormat3Bytes({{2}, {2}}, {{0, 1}})}}, {inner, substitution(2, 3)});
    EXPECT_EQ(font.substituted({1, 2, 2}), (std::vector<uint16_t>{1, 3, 2}));
    EXPECT_EQ(font.substituted({2, 2}), (std::vector<uint16_t>{2, 2}));
}

TEST(ContextLookup, WithoutInputCoveragesNeverMatches) {
    // Both subtables carry a record but no input glyph. An empty sequence would fit at every
    // position if it counted as a match, and the record would then turn each 1 into 2.
    for (const LookupBytes& context : {LookupBytes{5, 0, {contextFormat3Bytes({}, {{0, 1}})}},
                                       LookupBytes{6, 0, {chainingContextFormat3Bytes({}, {}, {}, {{0, 1}})}}}) {
        GsubFont font = contextFont(context, {substitution(1, 2)});
        EXPECT_EQ(font.substituted({1, 1}), (std::vector<uint16_t>{1, 1}));
    }
}

TEST(ContextLookup, DamagedCoverageDropsTheSubtableUnderItsReadingLine) {
    // The subtable has one input coverage, no records and a coverage offset of 8, which leads to
    // the final word.
    Bytes badCoverage = Bytes().u16(3).u16(1).u16(0).u16(8).u16(3);  // coverage format 3
    GsubFont font = contextFont({5, 0, {badCoverage}}, {});
    // Reading the table does not throw: the damage is reported as a warning that names the table,
    // the lookup format and the cause.
    font.font.gsub(true);
    EXPECT_EQ(font.font.warnings,
              std::vector<std::string>{"Font \"" + text(font.font.fileName()) +
                                       "\", extracting 'GSUB' table, Reading context lookup format 3 table: Unknown "
                                       "coverage table version 3; This lookup 5 subtable format 3 will be ignored."});
}

// The input coverage of glyph i as ranges that touch at i (5 to 9, 9 to 12),
// as some build tools write them: classic mode drops the subtable, full mode
// keeps it and says how it read the table.
TEST(ContextLookup, FullModeKeepsASubtableWhoseCoverageRangesTouch) {
    Bytes touching = Bytes().u16(2).u16(2).u16(5).u16(9).u16(0).u16(9).u16(12).u16(4);
    // Glyph i is 9, the very glyph both ranges cover, so the match depends on how the overlap is
    // handled. The second coverage is sound and holds only the acute.
    Bytes context =
        OffsetBytes().u16(3).u16(2).u16(1).offset(touching).offset(coverageBytes({acute})).u16(0).u16(1).bytes();
    struct Case {
        OpenType::LayoutMode mode;
        uint16_t result;
        std::string warning;
    } cases[] = {
        {OpenType::LayoutMode::classic, i,
         "Coverage table ranges should be in increasing order; This lookup 5 subtable format 3 will be ignored."},
        {OpenType::LayoutMode::full, dotlessI,
         "Coverage table ranges should be in increasing order: 5 to 9 comes before 9 to 12; Each glyph takes the "
         "coverage index of the first range that covers it."},
    };
    // The mode is the only input that differs between the runs. Both warn once under the same
    // reading line, so the glyph result shows whether the subtable was kept.
    for (const Case& c : cases) {
        GsubFont font = contextFont({5, 0, {context}}, {substitution(i, dotlessI)}, c.mode);
        EXPECT_EQ(font.substituted({i, acute}), (std::vector<uint16_t>{c.result, acute}));
        EXPECT_EQ(font.font.warnings, std::vector<std::string>{"Font \"" + text(font.font.fileName()) +
                                                               "\", extracting 'GSUB' table, Reading context lookup "
                                                               "format 3 table: " +
                                                               c.warning});
    }
}

// ---------------------------------------------------------------- formats 1 and 2 (full layout mode)

const OpenType::LayoutMode full = OpenType::LayoutMode::full;

// Lookup 1 of the rule tests: 2 → 3, 4 → 5.
LookupBytes nestedSubstitution() { return {1, 0, {singleFormat2Bytes({{2, 3}, {4, 5}})}}; }

// The name is printed when a case fails, since a result alone would not tell which rule was being
// tried.
struct RuleCase {
    const char* name;
    std::vector<uint16_t> glyphs;
    std::vector<uint16_t> result;
};

// Runs the cases on one font in full mode, with the subtable in lookup 0 and nestedSubstitution as
// lookup 1. The type has to agree with the subtable: 5 for plain rules, 6 for chaining ones.
// Warnings are checked once at the end, which covers the reading of the table as well as the
// cases.
void expectRuleCases(const Bytes& subtable, uint16_t type, const std::vector<RuleCase>& cases) {
    // Marks (20 to 29) between the glyphs of a rule are ignored.
    GsubFont font = contextFont({type, 0x0008, {subtable}}, {nestedSubstitution()}, full);
    for (const RuleCase& c : cases) EXPECT_EQ(font.substituted(c.glyphs), c.result) << c.name;
    EXPECT_TRUE(font.font.warnings.empty());
}

TEST(ContextRules, GlyphSequences) {
    // Rules are grouped by their first glyph, and each lists its whole input and then its records.
    // For {1, 6, 4} the record {2, 1} runs lookup 1 on the 4 and gives 5; for {1, 2} the record
    // {1, 1} turns the 2 into 3.
    Bytes subtable = glyphContextBytes(false, {{1, {{{1, 6, 4}, {{2, 1}}}, {{1, 2}, {{1, 1}}}}}, {6, {{{6, 6}, {}}}}});
    expectRuleCases(subtable, 5,
                    {
                        {"match", {1, 2}, {1, 3}},
                        {"the first rule that matches wins", {1, 6, 4}, {1, 6, 5}},
                        {"a later glyph differs", {1, 4}, {1, 4}},
                        {"the first glyph is not covered", {2, 2}, {2, 2}},
                        {"the input runs past the string", {1}, {1}},
                        {"ignored marks between", {1, 20, 2}, {1, 20, 3}},
                        {"matching goes on after the input", {1, 2, 1, 2}, {1, 3, 1, 3}},
                    });
}

TEST(ContextRules, ChainingGlyphSequences) {
    // The fields are input, records, backtrack and look-ahead, so this rule wants 1, 2, 6 in the
    // string and changes only the 2.
    SequenceRuleBytes rule{{2}, {{0, 1}}, {1}, {6}};
    expectRuleCases(glyphContextBytes(true, {{2, {rule}}}), 6,
                    {
                        {"match", {1, 2, 6}, {1, 3, 6}},
                        {"backtrack before the string start", {2, 6}, {2, 6}},
                        {"look-ahead after the string end", {1, 2}, {1, 2}},
                        {"another backtrack glyph", {7, 2, 6}, {7, 2, 6}},
                        {"ignored marks between", {1, 20, 2, 21, 6}, {1, 20, 3, 21, 6}},
                    });
}

TEST(ContextRules, ClassSequences) {
    // Input classes: 1 is class 1, 2 and 4 class 2, every other glyph class 0.
    Bytes classes = classDefFormat2({{1, 1, 1}, {2, 2, 2}, {4, 4, 2}});
    // The sets are indexed by the class of the first glyph, and the coverage {1, 6} is tested
    // before that. Glyphs 6 and 7 are both class 0, yet only 6 is covered, so {6, 4} becomes {6,
    // 5} while {7, 4} stays.
    Bytes subtable = classContextBytes(false, {1, 6}, {classes}, {{{{0, 2}, {{1, 1}}}}, {{{1, 2}, {{1, 1}}}}});
    expectRuleCases(subtable, 5,
                    {
                        {"match", {1, 2}, {1, 3}},
                        {"another glyph of the class", {1, 4}, {1, 5}},
                        {"a glyph of class 0", {1, 6}, {1, 6}},
                        {"the set of class 0", {6, 4}, {6, 5}},
                        {"a glyph of class 0 that is not covered", {7, 4}, {7, 4}},
                        {"ignored marks between", {1, 20, 2}, {1, 20, 3}},
                    });
}

TEST(ContextRules, ChainingClassSequences) {
    // Backtrack class 1 is glyph 8, look-ahead class 1 glyph 9, input class 1
    // glyph 2; the rule of input class 1 wants them in that order. Class 0
    // has no rule set.
    ContextClassesBytes classes{classDefFormat2({{2, 2, 1}}), classDefFormat2({{8, 8, 1}}),
                                classDefFormat2({{9, 9, 1}})};
    SequenceRuleBytes rule{{1}, {{0, 1}}, {1}, {1}};
    // Glyph 4 is covered but has input class 0, whose set is empty, so it passes the coverage test
    // and still finds no rule to try.
    expectRuleCases(classContextBytes(true, {2, 4}, classes, {{}, {rule}}), 6,
                    {
                        {"match", {8, 2, 9}, {8, 3, 9}},
                        {"backtrack before the string start", {2, 9}, {2, 9}},
                        {"look-ahead after the string end", {8, 2}, {8, 2}},
                        {"backtrack of class 0", {7, 2, 9}, {7, 2, 9}},
                        {"input of class 0 has no rules", {8, 4, 9}, {8, 4, 9}},
                        {"ignored marks between", {8, 20, 2, 21, 9}, {8, 20, 3, 21, 9}},
                    });
}

TEST(ContextRules, ClassicModeDropsThemAndFullModeReadsThem) {
    Bytes subtable = glyphContextBytes(false, {{1, {{{1, 2}, {{1, 1}}}}}});
    GsubFont classic = contextFont({5, 0, {subtable}}, {nestedSubstitution()});
    // The glyphs come back unchanged because the whole subtable is dropped with one warning, not
    // because the rule fails to match.
    EXPECT_EQ(classic.substituted({1, 2}), (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(classic.font.warnings.size(), 1u);
    GsubFont fullMode = contextFont({5, 0, {subtable}}, {nestedSubstitution()}, full);
    EXPECT_EQ(fullMode.substituted({1, 2}), (std::vector<uint16_t>{1, 3}));
}

TEST(ContextRules, RuleSetsAndRulesNamedByManyOffsetsActAsTheirCopies) {
    // Rules and sets of 2 entries are decoded at each offset, of 17 once.
    for (bool chaining : {false, true}) {
        for (uint16_t length : {2, 17}) {
            // The first input value, 0, is neither 1 nor 6, yet the rule works for both: the first
            // glyph is settled by the coverage and not compared again. The repeated records do no
            // harm, because the first turns 2 into 3 and lookup 1 does not cover 3.
            SequenceRuleBytes rule{{0, 2}, std::vector<LookupRecordBytes>(length, {1, 1})};
            // Glyphs 1 and 6 both name one set whose offsets all name the rule.
            Bytes set = Bytes().u16(length);
            // Each offset counts from the start of the set and points just past the offset array:
            // 2 + 2 * 17 = 36 for 17 entries. The rule therefore has to be appended directly
            // behind the set.
            for (uint16_t i = 0; i < length; ++i) set.u16(2 + 2 * length);
            // The header takes 10 bytes and the coverage of two glyphs 8, so both set offsets are
            // 10 + 8 = 18. The layout is the same for plain and chaining rules.
            Bytes shared = Bytes().u16(1).u16(10).u16(2).u16(18).u16(18).append(coverageBytes({1, 6}));
            shared.append(set).append(sequenceRuleBytes(chaining, rule));
            std::vector<SequenceRuleBytes> rules(length, rule);
            // The same rules with nothing shared: each glyph gets its own set and each set its own
            // rules, which gives the behaviour the shared table has to reproduce.
            Bytes copies = glyphContextBytes(chaining, {{1, rules}, {6, rules}});
            for (const Bytes& subtable : {shared, copies}) {
                GsubFont font = contextFont({uint16_t(chaining ? 6 : 5), 0, {subtable}}, {nestedSubstitution()}, full);
                EXPECT_EQ(font.substituted({1, 2, 6, 2}), (std::vector<uint16_t>{1, 3, 6, 3}))
                    << chaining << ", " << length;
                EXPECT_TRUE(font.font.warnings.empty());
            }
        }
    }
}

TEST(ContextRules, ABadRuleSetOffsetDropsTheSubtableUnderItsReadingLine) {
    struct Case {
        uint16_t type;
        uint16_t format;
        Bytes subtable;
        size_t firstSetOffset;  // where the offset of the first rule set lies
    } cases[] = {
        {5, 1, glyphContextBytes(false, {{1, {{{1, 2}, {}}}}}), 6},
        {6, 1, glyphContextBytes(true, {{1, {{{1, 2}, {}}}}}), 6},
        {5, 2, classContextBytes(false, {1}, {classDefFormat2({})}, {{{{0, 2}, {}}}}), 8},
        {6, 2, classContextBytes(true, {1}, {classDefFormat2({})}, {{{{0, 2}, {}}}}), 12},
    };
    for (Case& c : cases) {
        // 0xFFF0 is 65520, and 56 + 65520 = 65576 is the position the expected message names. A
        // change to the tables in front of the subtable shifts that number.
        c.subtable.patch16(c.firstSetOffset, 0xFFF0);  // the subtable starts at byte 56 of 'GSUB'

        GsubFont font = contextFont({c.type, 0, {c.subtable}}, {}, full);
        font.font.gsub(true);
        std::string line =
            std::string(c.type == 6 ? "Reading chaining context lookup format " : "Reading context lookup format ") +
            std::to_string(c.format) + " table";
        std::string kind = std::to_string(c.type) + " subtable format " + std::to_string(c.format);
        ASSERT_EQ(font.font.warnings.size(), 1u) << line;
        EXPECT_EQ(font.font.warnings[0],
                  "Font \"" + text(font.font.fileName()) + "\", extracting 'GSUB' table, " + line +
                      ": Bounds checking error while reading 2 bytes from position 65576; This lookup " + kind +
                      " will be ignored.");
    }
}

TEST(ContextRules, FullModeRecordsNameTheInputAsMatched) {
    LookupBytes ligature{4, 0, {ligatureBytes({{1, {{ffi, {2}}}}})}};
    LookupBytes multiple{2, 0, {glyphSetsBytes(1, {{1, {1, 5}}})}};
    // In the ligature case 1 and 2 become ffi, the input shrinks to two glyphs, and record {2, 2}
    // is passed over, so 3 stays 3. In the multiple case 1 becomes 1, 5, and record {1, 2} then
    // turns the 5 into 6 and not the original 2.
    struct Case {
        const char* what;
        std::vector<LookupBytes> lookups;
        std::vector<uint16_t> glyphs;
        std::vector<uint16_t> result;
    } cases[] = {
        // The first record makes 20 a mark outside the lookup's set 0: the
        // second still names 21, not the glyph after it.
        {"a glyph made ignored",
         {{5, 0x0010, {contextFormat3Bytes({{1}, {20}, {21}}, {{1, 1}, {2, 1}})}, 0},
          {1, 0, {singleFormat2Bytes({{20, 22}, {21, 23}})}}},
         {1, 20, 21},
         {1, 22, 23}},
        // The ligature takes the second input glyph: the record at the third
        // now lies beyond the input and does nothing.
        {"an input shortened",
         {{5, 0, {contextFormat3Bytes({{1}, {2}, {3}}, {{0, 1}, {2, 2}})}}, ligature, substitution(3, 4)},
         {1, 2, 3},
         {ffi, 3}},
        // The glyph the multiple substitution inserts becomes input glyph 1.
        {"an input lengthened",
         {{5, 0, {contextFormat3Bytes({{1}, {2}}, {{0, 1}, {1, 2}})}}, multiple, substitution(5, 6)},
         {1, 2},
         {1, 6, 2}},
    };
    // Mark set 0 holds 20 and 21, while 22 and 23 are marks outside it. Flag 0x0010 ignores marks
    // outside the chosen set, so a substituted glyph drops out of view; counting positions afresh
    // would make the second record miss the 21.
    Bytes gdef = gdefTableWithMarkSets(classDefFormat2({{1, 19, 1}, {20, 29, 3}}), {{20, 21}});
    for (const Case& c : cases) {
        GsubFont font(layoutTableBytes({{"test", {0}}}, c.lookups), 40, gdef, full);
        EXPECT_EQ(font.substituted(c.glyphs), c.result) << c.what;
    }
}

TEST(ContextRules, ClassicModeFailsARecordBeyondAShortenedInput) {
    LookupBytes ligature{4, 0, {ligatureBytes({{1, {{ffi, {2}}}}})}};
    // The input matches with three glyphs, so position 2 is valid at first. The ligature of record
    // {0, 1} leaves two, and the next record then fails the whole substitution, where full mode
    // keeps the result {ffi, 3}.
    GsubFont font =
        contextFont({5, 0, {contextFormat3Bytes({{1}, {2}, {3}}, {{0, 1}, {2, 2}})}}, {ligature, substitution(3, 4)});
    EXPECT_EQ(thrownText([&] {
                  font.substituted({1, 2, 3});
              }),
              lookupsError(font.font.fileName(),
                           "Cannot apply lookup at position 2 because the glyph string is not long enough"));
}

}  // namespace
