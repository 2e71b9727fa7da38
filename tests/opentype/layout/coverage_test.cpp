/*
 * Builds coverage tables byte by byte and checks how glyph ids turn into coverage indices. Two
 * helpers encode a glyph list or a range list as given, sorted or not, and the tests hand the
 * bytes to a format class or to readCoverage, which picks the class from the format field. Entries
 * out of order throw unless a report is passed, which gets a warning instead; readCoverage makes
 * that choice from the font's layout mode. A glyph id at or past the font's glyph count fails
 * either way.
 */
#include "opentype/layout/coverage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/font_builder.h"
#include "support/recording_font.h"
#include "support/recording_font_file.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::CoverageFormat1;
using OpenType::CoverageFormat2;
using testing_support::Bytes;
using testing_support::thrownMessage;

// Writes the entries in the order given, without sorting or checking, so the same helper makes the
// disordered tables below: format1({7, 3}) becomes the 16-bit values 1, 2, 7, 3.
Bytes format1(std::initializer_list<uint16_t> glyphs) {
    Bytes bytes = Bytes().u16(1).u16(static_cast<uint16_t>(glyphs.size()));
    for (uint16_t glyph : glyphs) bytes.u16(glyph);
    return bytes;
}

// Both ends are included, and glyph start + k has coverage index startCoverageIndex + k: {21, 30,
// 11} gives glyph 25 the index 11 + 4 = 15.
struct Range {
    uint16_t start;
    uint16_t end;
    uint16_t startCoverageIndex;
};

Bytes format2(std::initializer_list<Range> ranges) {
    Bytes bytes = Bytes().u16(2).u16(static_cast<uint16_t>(ranges.size()));
    for (const Range& range : ranges) bytes.u16(range.start).u16(range.end).u16(range.startCoverageIndex);
    return bytes;
}

TEST(Coverage, Format1FindsEachGlyphAtItsArrayPosition) {
    CoverageFormat1 coverage(format1({3, 8, 9, 40, 99}).pointer(), 100);
    const uint16_t glyphs[] = {3, 8, 9, 40, 99};
    for (uint16_t i = 0; i < 5; ++i) {
        // Starts outside the expected results 0 to 4, so a find that returned true without storing
        // an index would be noticed.
        uint16_t index = 0xFFFF;
        EXPECT_TRUE(coverage.find(glyphs[i], &index));
        EXPECT_EQ(index, i);
    }
    for (uint16_t glyph : {0, 4, 10, 41, 98}) {
        uint16_t index = 77;
        EXPECT_FALSE(coverage.find(glyph, &index)) << glyph;
        EXPECT_EQ(index, 77) << "an uncovered glyph leaves the index alone";
    }
    EXPECT_TRUE(coverage.find(40));
    EXPECT_EQ(coverage.glyphCount(), 5u);
    EXPECT_EQ(coverage.lastGlyph(), 99);
    // Glyphs of the font on either side of a short list.
    CoverageFormat1 inner(format1({3, 8}).pointer(), 100);
    for (uint16_t glyph : {0, 2, 9, 99}) EXPECT_FALSE(inner.find(glyph)) << glyph;
    EXPECT_TRUE(inner.find(3) && inner.find(8));
}

TEST(Coverage, Format2FindsGlyphsInsideItsRanges) {
    // The first two ranges adjoin without sharing a glyph and the third holds a single one. The
    // indices run on across them: 0 to 10, 11 to 20, then 21.
    CoverageFormat2 coverage(format2({{10, 20, 0}, {21, 30, 11}, {50, 50, 21}}).pointer(), 100);
    struct Case {
        uint16_t glyph;
        bool covered;
        uint16_t index;
    } cases[] = {{9, false, 0},  {10, true, 0},  {20, true, 10}, {21, true, 11}, {25, true, 15},
                 {30, true, 20}, {31, false, 0}, {49, false, 0}, {50, true, 21}, {51, false, 0}};
    for (const Case& c : cases) {
        uint16_t index = 0xFFFF;
        EXPECT_EQ(coverage.find(c.glyph, &index), c.covered) << c.glyph;
        EXPECT_EQ(index, c.covered ? c.index : 0xFFFF) << c.glyph;
    }
    EXPECT_EQ(coverage.glyphCount(), 22u);
    EXPECT_EQ(coverage.lastGlyph(), 50);
}

TEST(Coverage, AReversedRangeCoversNothingAndCountsModulo65536) {
    // Not rejected by the reader; it must not disturb the search either.
    CoverageFormat2 coverage(format2({{10, 5, 0}, {6, 8, 4}}).pointer(), 100);
    for (uint16_t glyph : {5, 9, 10}) EXPECT_FALSE(coverage.find(glyph)) << glyph;
    uint16_t index = 0;
    EXPECT_TRUE(coverage.find(7, &index));
    EXPECT_EQ(index, 5);
    // The size of a range is end - start + 1 in 16 bits: 5 - 10 + 1 = -4 becomes 65532, and the
    // three glyphs of the second range bring the sum to 65535.
    EXPECT_EQ(coverage.glyphCount(), (0x10000u - 5 + 1) + 3);
    // First and reversed, it bounds nothing: the range after it lies below
    // its start and is still searched.
    CoverageFormat2 first(format2({{90, 50, 0}, {60, 70, 1}}).pointer(), 100);
    EXPECT_TRUE(first.find(65, &index));
    EXPECT_EQ(index, 6);
    for (uint16_t glyph : {50, 59, 71, 90}) EXPECT_FALSE(first.find(glyph)) << glyph;
}

TEST(Coverage, EmptyTablesCoverNothing) {
    CoverageFormat1 empty1(format1({}).pointer(), 100);
    CoverageFormat2 empty2(format2({}).pointer(), 100);
    for (const OpenType::Coverage* coverage : std::vector<const OpenType::Coverage*>{&empty1, &empty2}) {
        EXPECT_FALSE(coverage->find(0));
        EXPECT_EQ(coverage->glyphCount(), 0u);
    }
}

TEST(Coverage, DecodingErrors) {
    // Decoding waits until thrownMessage calls the inner lambda, which owns a copy of the bytes.
    // No report is passed, so disorder is an error here.
    auto read1 = [](const Bytes& bytes) { return [bytes] { CoverageFormat1(bytes.pointer(), 100); }; };
    auto read2 = [](const Bytes& bytes) { return [bytes] { CoverageFormat2(bytes.pointer(), 100); }; };
    EXPECT_EQ(thrownMessage(read1(format1({5, 5}))),
              "Coverage table glyphs are not in increasing order: 5 comes before 5");
    EXPECT_EQ(thrownMessage(read1(format1({7, 3}))),
              "Coverage table glyphs are not in increasing order: 7 comes before 3");
    EXPECT_EQ(thrownMessage(read1(format1({1, 99}))), "");
    EXPECT_EQ(thrownMessage(read1(format1({1, 100}))),
              "Coverage table glyphs are out of range: glyph 100 does not exist");
    // Glyph 20 would belong to both ranges. A range has to start above the end of the one before
    // it, as 21 does in the table accepted next.
    EXPECT_EQ(thrownMessage(read2(format2({{10, 20, 0}, {20, 30, 11}}))),
              "Coverage table ranges should be in increasing order");
    EXPECT_EQ(thrownMessage(read2(format2({{10, 20, 0}, {21, 99, 11}}))), "");
    EXPECT_EQ(thrownMessage(read2(format2({{10, 20, 0}, {21, 100, 11}}))),
              "Coverage table glyphs are out of range: glyph 100 does not exist");
    // The count promises two glyphs but the data holds one; in the next table the single range
    // lacks its start index. Only the exception type is checked.
    EXPECT_THROW(read1(Bytes().u16(1).u16(2).u16(1))(), OpenType::Exception);
    EXPECT_THROW(read2(Bytes().u16(2).u16(1).u16(1).u16(2))(), OpenType::Exception);
}

// Entries out of order or repeated, read with a report: each glyph takes the
// index of the first entry that covers it, and one warning names the first
// entry out of order.
struct DisorderCase {
    const char* name;
    Bytes table;
    std::vector<std::pair<uint16_t, uint16_t>> covered;  // glyph, index
    std::vector<uint16_t> uncovered;
    // The sizes of the entries added up, not the distinct glyphs: {2, 5, 5, 6} counts 4.
    uint32_t glyphCount;
    uint16_t lastGlyph;
    std::string warning;
};

// Passing a report makes the constructors record disorder instead of throwing. Each case has a
// report of its own, so the final comparison also shows that a table gives one warning however
// many of its entries are misplaced.
void checkDisorderCases(const std::vector<DisorderCase>& cases) {
    for (const DisorderCase& c : cases) {
        testing_support::RecordingFontFile report;
        // The format is a big-endian 16-bit value, so its low byte is the second one.
        bool format1 = c.table.data()[1] == 1;
        OpenType::CoveragePtr coverage =
            format1 ? OpenType::CoveragePtr(new CoverageFormat1(c.table.pointer(), 100, &report))
                    : OpenType::CoveragePtr(new CoverageFormat2(c.table.pointer(), 100, &report));
        for (const auto& [glyph, expected] : c.covered) {
            uint16_t index = 0xFFFF;
            EXPECT_TRUE(coverage->find(glyph, &index)) << c.name << ": " << glyph;
            EXPECT_EQ(index, expected) << c.name << ": " << glyph;
        }
        for (uint16_t glyph : c.uncovered) EXPECT_FALSE(coverage->find(glyph)) << c.name << ": " << glyph;
        EXPECT_EQ(coverage->glyphCount(), c.glyphCount) << c.name;
        EXPECT_EQ(coverage->lastGlyph(), c.lastGlyph) << c.name;
        EXPECT_EQ(report.warnings, std::vector<std::string>{c.warning}) << c.name;
    }
}

TEST(Coverage, Format1GlyphsOutOfOrderTakeTheIndexOfTheirFirstEntry) {
    const std::string reading = "; Each glyph takes the coverage index of its first entry.";
    // An index stays the position in the array, so a repeated glyph leaves a gap: in {2, 5, 5, 6}
    // glyph 6 has index 3 and no glyph has 2. In {9, 4, 4, 1, 9} glyph 9 keeps index 0, and the
    // later disorders 4, 4 and 4, 1 go unnamed.
    checkDisorderCases({
        {"reversed",
         format1({7, 3}),
         {{7, 0}, {3, 1}},
         {4, 8},
         2,
         7,
         ": Coverage table glyphs are not in increasing order: 7 comes before 3" + reading},
        {"repeated",
         format1({2, 5, 5, 6}),
         {{2, 0}, {5, 1}, {6, 3}},
         {4, 7},
         4,
         6,
         ": Coverage table glyphs are not in increasing order: 5 comes before 5" + reading},
        {"only the first disorder named",
         format1({9, 4, 4, 1, 9}),
         {{9, 0}, {4, 1}, {1, 3}},
         {0, 5},
         5,
         9,
         ": Coverage table glyphs are not in increasing order: 9 comes before 4" + reading},
    });
}

TEST(Coverage, Format2RangesOutOfOrderTakeTheIndexOfTheFirstRangeCoveringAGlyph) {
    const std::string reading = "; Each glyph takes the coverage index of the first range that covers it.";
    // A range supplies only the glyphs that no earlier one covers, yet its indices still count
    // from its own start: with 10 to 20 before 20 to 30, glyph 20 keeps 10 and 21 gets 11 + 1 =
    // 12. Overlaps count twice in the total. A reversed range adds its size modulo 65536, but the
    // total is not cut to 16 bits: 11 + 65527 + 11 = 65549.
    checkDisorderCases({
        {"touching",
         format2({{10, 20, 0}, {20, 30, 11}}),
         {{10, 0}, {20, 10}, {21, 12}, {30, 21}},
         {9, 31},
         22,
         30,
         ": Coverage table ranges should be in increasing order: 10 to 20 comes before 20 to 30" + reading},
        {"overlapping",
         format2({{10, 30, 0}, {15, 40, 100}}),
         {{15, 5}, {30, 20}, {31, 116}, {40, 125}},
         {41},
         47,
         40,
         ": Coverage table ranges should be in increasing order: 10 to 30 comes before 15 to 40" + reading},
        {"inside a later range",
         format2({{20, 25, 50}, {30, 31, 60}, {10, 40, 0}}),
         {{10, 0}, {19, 9}, {20, 50}, {25, 55}, {26, 16}, {29, 19}, {30, 60}, {32, 22}, {40, 30}},
         {9, 41},
         39,
         40,
         ": Coverage table ranges should be in increasing order: 30 to 31 comes before 10 to 40" + reading},
        {"a reversed range covers nothing",
         format2({{50, 60, 0}, {30, 20, 11}, {10, 20, 20}}),
         {{10, 20}, {20, 30}, {55, 5}},
         {25, 30, 61},
         11 + (0x10000 - 10 + 1) + 11,
         60,
         ": Coverage table ranges should be in increasing order: 50 to 60 comes before 30 to 20" + reading},
    });
}

TEST(Coverage, TablesOutOfOrderStillFailWithAGlyphBeyondTheFont) {
    testing_support::RecordingFontFile report;
    // The largest glyph is checked, wherever it stands.
    EXPECT_EQ(thrownMessage([&] {
                  // The offending glyph comes first and the last entry is valid, so looking only
                  // at the end of the list would miss it.
                  CoverageFormat1(format1({100, 3}).pointer(), 100, &report);
              }),
              "Coverage table glyphs are out of range: glyph 100 does not exist");
    EXPECT_EQ(thrownMessage([&] {
                  CoverageFormat2(format2({{10, 100, 0}, {5, 6, 91}}).pointer(), 100, &report);
              }),
              "Coverage table glyphs are out of range: glyph 100 does not exist");
    // Ranges reaching the last glyph id must not wrap around while merged.
    EXPECT_EQ(thrownMessage([&] {
                  // In 16 bits the id after 65535 is 0, so stepping past the first range would
                  // land on the start of the second.
                  CoverageFormat2(format2({{65535, 65535, 0}, {0, 65535, 1}}).pointer(), 100, &report);
              }),
              "Coverage table glyphs are out of range: glyph 65535 does not exist");
    EXPECT_TRUE(report.warnings.empty()) << "a table that fails is not also reported";
}

TEST(Coverage, ReadCoverageChecksAgainstTheFontsGlyphCount) {
    std::string path = testing_support::minimalFont(100).write();
    testing_support::RecordingFont font;
    font.read(path.c_str());
    auto read = [&](const Bytes& bytes) { return [&font, bytes] { OpenType::readCoverage(bytes.pointer(), &font); }; };
    EXPECT_EQ(thrownMessage(read(format1({99}))), "");
    EXPECT_EQ(thrownMessage(read(format1({100}))), "Coverage table glyphs are out of range: glyph 100 does not exist");
    EXPECT_EQ(thrownMessage(read(format2({{0, 100, 0}}))),
              "Coverage table glyphs are out of range: glyph 100 does not exist");
    EXPECT_EQ(thrownMessage(read(Bytes().u16(3).u16(0))), "Unknown coverage table version 3");

    // The table may start anywhere in the subtable's data.
    Bytes data = Bytes().u32(0xFFFFFFFF).append(format2({{7, 9, 0}}));
    // Four bytes of filler come first; read without the offset, the format would be 0xFFFF.
    auto coverage = OpenType::readCoverage(data.pointer() + 4, &font);
    EXPECT_TRUE(coverage->find(8));
    EXPECT_EQ(coverage->lastGlyph(), 9);
}

// Classic mode refuses tables out of order; full mode reads them and warns
// under the context of the read.
TEST(Coverage, ReadCoverageReadsTablesOutOfOrderInFullLayoutModeOnly) {
    std::string path = testing_support::minimalFont(100).write();
    testing_support::RecordingFont classic;
    testing_support::RecordingFont full(OpenType::LayoutMode::full);
    for (testing_support::RecordingFont* font : {&classic, &full}) font->read(path.c_str());
    struct Case {
        Bytes table;
        uint16_t glyph;
        std::string warning;
    } cases[] = {
        {format1({7, 3}), 3, "reading a subtable: Coverage table glyphs are not in increasing order: 7 comes before 3"},
        {format2({{10, 20, 0}, {20, 30, 11}}), 25,
         "reading a subtable: Coverage table ranges should be in increasing order: 10 to 20 comes before 20 to 30"},
    };
    for (const Case& c : cases) {
        // The warning below has to begin with this scope, which lasts until the end of the
        // iteration.
        OpenType::ErrorContext context("reading a subtable");
        EXPECT_THROW(OpenType::readCoverage(c.table.pointer(), &classic), OpenType::Exception);
        // Drops the warning of the previous case, so that the size check counts this read alone.
        full.warnings.clear();
        // The glyph asked for comes from the entry out of order, which shows that reading went on
        // past the disorder.
        EXPECT_TRUE(OpenType::readCoverage(c.table.pointer(), &full)->find(c.glyph));
        ASSERT_EQ(full.warnings.size(), 1u);
        // rfind with position 0 tests for a prefix. The rest of the sentence differs between the
        // two formats and is left open.
        EXPECT_EQ(full.warnings[0].rfind(c.warning + "; Each glyph takes", 0), 0u) << full.warnings[0];
    }
    EXPECT_TRUE(classic.warnings.empty());
}

}  // namespace
