/*
 * Checks kerning by listed glyph pairs and by glyph classes. The tests pack subtables into a GPOS
 * table and let a font read it; all but the one on shared pair sets then position a short string
 * and compare the advance and offset of each glyph. Where a pair has to reset an offset, an
 * earlier lookup first shifts the glyphs, so lookup order matters there. Two tests use very large
 * counts, which must not turn into that much work or memory.
 */
#include "opentype/gpos/pair_positioning.h"

#include <gtest/gtest.h>

#include "support/gpos_fixtures.h"
#include "support/layout_tables.h"
#include "support/table_fixtures.h"

namespace {

using namespace testing_support;

// Advances follow from the ids: 501, 502 and 503 for these three, 510 for the mark.
constexpr uint16_t A = 1;
constexpr uint16_t V = 2;
constexpr uint16_t T = 3;
constexpr uint16_t mark = 10;

Placed unmoved(uint16_t glyph) { return {glyph, advanceOf(glyph), 0, 0}; }
// Only the advance shrinks, so a comparison also fails if the glyph was shifted. The cast is
// needed because the subtraction yields an int, which may not narrow inside braces.
Placed narrowed(uint16_t glyph, int16_t by) { return {glyph, uint16_t(advanceOf(glyph) - by), 0, 0}; }

TEST(PairPositioningFormat1, KernsPairsAndStepsByTheSecondValueFormat) {
    // A/V and V/A kern; with no second value format V may start the next pair.
    Bytes firstOnly = pairFormat1Bytes({{A, {{V, {0, -50}}}}, {V, {{A, {0, -30}}}}});
    // A second value makes the next pair start after V, so V/A is never tried: V ends at 502 - 7 =
    // 495. In the subtable above V opens its own pair and ends at 502 - 30 = 472.
    Bytes both = pairFormat1Bytes({{A, {{V, {0, -50}, Adjustment{0, -7}}}}, {V, {{A, {0, -30}}}}});
    struct Case {
        const char* what;
        Bytes subtable;
        std::vector<Placed> result;
    } cases[] = {
        {"second unchanged", firstOnly, {narrowed(A, 50), narrowed(V, 30), unmoved(A)}},
        {"second adjusted", both, {narrowed(A, 50), narrowed(V, 7), unmoved(A)}},
    };
    for (const Case& c : cases) {
        LayoutFont font(gposBytes({{2, 0, {c.subtable}}}));
        EXPECT_EQ(font.positioned({A, V, A}), c.result) << c.what;
    }
}

TEST(PairPositioningFormat1, ResetsTheSecondGlyphsOffsetEvenWithoutASecondValue) {
    Bytes place = OffsetBytes().u16(1).offset(coverageBytes({V})).u16(0x0001).u16(40).bytes();
    Bytes kern = pairFormat1Bytes({{A, {{V, {0, -50}}}}});
    // The shift has to come first: V stands at x 40 when the pair is applied, and the expected 0
    // shows that the pair cleared it.
    LayoutFont font(gposBytes({{1, 0, {place}}, {2, 0, {kern}}}));
    EXPECT_EQ(font.positioned({A, V}), (std::vector<Placed>{narrowed(A, 50), unmoved(V)}));
}

TEST(PairPositioningFormat1, TheFirstMatchingRecordWins) {
    // The T record must be passed over to reach V, and the -90 must neither replace the -50 nor
    // add to it.
    Bytes twice = pairFormat1Bytes({{A, {{T, {0, -5}}, {V, {0, -50}}, {V, {0, -90}}}}});
    LayoutFont font(gposBytes({{2, 0, {twice}}}));
    EXPECT_EQ(font.positioned({A, V}), (std::vector<Placed>{narrowed(A, 50), unmoved(V)}));
    // With no glyph after it, A has no pair to look up.
    EXPECT_EQ(font.positioned({A}), (std::vector<Placed>{unmoved(A)}));
}

TEST(PairPositioningFormat1, KernsAcrossTheGlyphsItsFlagIgnores) {
    Bytes gdef = gdefTable(classDefFormat2({{mark, mark, 3}}));
    Bytes kern = pairFormat1Bytes({{A, {{V, {0, -50}, Adjustment{20, 0}}}}});
    // Flag 0x0008 skips glyphs that GDEF puts in class 3. Without that class the mark would be A's
    // neighbour, and A/V would not match.
    LayoutFont font(gposBytes({{2, 0x0008, {kern}}}), gdef);
    EXPECT_EQ(font.positioned({A, mark, V}), (std::vector<Placed>{narrowed(A, 50), unmoved(mark), {V, 502, 20, 0}}));
}

TEST(PairPositioningFormat1, OffsetsThatShareAPairSetCostItOnce) {
    // 30000 covered glyphs whose offsets all name one pair set of 10000
    // records: read once per offset, that would be 300 million records.
    const uint16_t covered = 30000;
    const uint16_t records = 10000;
    // A single range covers glyphs 0 to 29999, so the coverage itself stays at 10 bytes.
    Bytes coverage = Bytes().u16(2).u16(1).u16(0).u16(covered - 1).u16(0);
    Bytes subtable = Bytes().u16(1).u16(0).u16(0x0004).u16(0).u16(covered);
    // The header takes 10 bytes and the offsets 60000, so the coverage starts at 60010 and the
    // pair set at 60020. Both must stay below 65536 to fit a 16-bit offset, which limits how far
    // the covered count can grow.
    uint32_t coverageOffset = static_cast<uint32_t>(subtable.size()) + 2u * covered;
    uint32_t pairSetOffset = coverageOffset + static_cast<uint32_t>(coverage.size());
    // Bytes 2 and 3 hold the coverage offset, written as 0 above until the position was known.
    subtable.patch16(2, coverageOffset);
    for (uint32_t i = 0; i < covered; ++i) subtable.u16(pairSetOffset);
    subtable.append(coverage).u16(records);
    for (uint16_t i = 0; i < records; ++i) subtable.u16(i).i16(-50);

    // The glyph tables stay unread: only the glyph count of 'maxp' counts.
    RecordingFont font;
    font.read(minimalFont(40)
                  .table("maxp", maxpBytes(covered))
                  .table("GPOS", gposBytes({{2, 0, {subtable}}}))
                  .write()
                  .c_str());
    ASSERT_TRUE(font.gpos(true));
    EXPECT_EQ(font.warnings, std::vector<std::string>{});
}

// Pair format 2 with value format 0x0004 for the first glyph only.
Bytes classPairBytes(const Bytes& classDef1, const Bytes& classDef2, uint16_t class1Count, uint16_t class2Count,
                     const std::vector<int16_t>& advances) {
    OffsetBytes bytes;
    bytes.u16(2).offset(coverageBytes({A, V, T})).u16(0x0004).u16(0).offset(classDef1).offset(classDef2);
    bytes.u16(class1Count).u16(class2Count);
    // Values run row by row, one row per first class. Their number is not checked against the
    // class counts, which lets a test ask for a table that ends too early.
    for (int16_t advance : advances) bytes.u16(static_cast<uint16_t>(advance));
    return bytes.bytes();
}

TEST(PairPositioningFormat2, AdjustsByTheClassesOfBothGlyphs) {
    // First classes: A 1, V 0 (unlisted). Second classes: V 1, A 2, T 0.
    Bytes classes1 = classDefFormat2({{A, A, 1}});
    Bytes classes2 = classDefFormat2({{A, A, 2}, {V, V, 1}});
    // With three columns the record index is first class * 3 + second class. A/V gives 1 * 3 + 1 =
    // 4, hence -5; T/A gives 0 * 3 + 2 = 2, hence -3.
    Bytes subtable = classPairBytes(classes1, classes2, 2, 3, {-1, -2, -3, -4, -5, -6});
    LayoutFont font(gposBytes({{2, 0, {subtable}}}));
    // Rows and columns of class 0 adjust too: V/T is row 0, column 0.
    EXPECT_EQ(font.positioned({A, V, T, A}),
              (std::vector<Placed>{narrowed(A, 5), narrowed(V, 1), narrowed(T, 3), unmoved(A)}));
}

// A definition needs its highest class plus one: the empty one gives 1, the other 2. Each case
// holds as many values as its own counts claim, so it is the mismatch that drops the subtable, not
// a lack of bytes.
TEST(PairPositioningFormat2, TheClassCountsMustBeThoseOfTheClassDefinitions) {
    Bytes empty = classDefFormat2({});
    Bytes oneClass = classDefFormat2({{A, A, 1}});
    struct Case {
        const char* what;
        Bytes subtable;
    } cases[] = {
        {"a row beyond the classes", classPairBytes(empty, empty, 2, 1, {0, 0})},
        {"a column short", classPairBytes(empty, oneClass, 1, 1, {0})},
    };
    for (const Case& c : cases) {
        LayoutFont font(gposBytes({{2, 0, {c.subtable}}}));
        EXPECT_EQ(font.positioned({A, V}), (std::vector<Placed>{unmoved(A), unmoved(V)})) << c.what;
        EXPECT_EQ(font.font.warnings,
                  std::vector<std::string>{font.readingText(
                      ", Reading pair positioning format 2 table: Number of glyphs in coverage table does not equal "
                      "number in single positioning lookup; This lookup 2 subtable format 2 will be ignored.")})
            << c.what;
    }
}

TEST(PairPositioningFormat2, HugeClassCountsCostOnlyWhatTheBytesHold) {
    // Class 0xFFFE makes both class counts 0xFFFF: four billion records.
    Bytes huge = classDefFormat2({{T, T, 0xFFFE}});
    // Records of no bytes: one zero pair serves them all; the pair still
    // resets the offsets.
    Bytes noBytes = OffsetBytes()
                        .u16(2)
                        .offset(coverageBytes({A}))
                        .u16(0)
                        .u16(0)
                        .offset(huge)
                        .offset(huge)
                        .u16(0xFFFF)
                        .u16(0xFFFF)
                        .bytes();
    // Both glyphs are first shifted by 40, so that the reset by an all-zero pair becomes visible.
    Bytes place = OffsetBytes().u16(1).offset(coverageBytes({A, V})).u16(0x0001).u16(40).bytes();
    LayoutFont zero(gposBytes({{1, 0, {place}}, {2, 0, {noBytes}}}));
    EXPECT_EQ(zero.positioned({A, V}), (std::vector<Placed>{unmoved(A), unmoved(V)}));
    EXPECT_TRUE(zero.font.warnings.empty());

    // Records of two bytes, all but one missing: the table ends long before.
    LayoutFont truncated(gposBytes({{2, 0, {classPairBytes(huge, huge, 0xFFFF, 0xFFFF, {-5})}}}));
    // A and V are in class 0 on both sides, and their record, the -5, is the one present. That A
    // keeps its full advance shows that the subtable is dropped whole, not used as far as it goes.
    EXPECT_EQ(truncated.positioned({A, V}), (std::vector<Placed>{unmoved(A), unmoved(V)}));
    EXPECT_EQ(truncated.font.warnings.size(), 1u);
}

}  // namespace
