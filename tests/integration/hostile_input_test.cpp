// Fonts and data files of a few kilobytes crafted to multiply the tool's work:
// each must end by the tool's rules, quickly and in little memory, whatever
// it claims.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "opentype/glyf/component.h"
#include "support/bounded_run.h"
#include "support/font_builder.h"
#include "support/gpos_fixtures.h"
#include "support/gsub_fixtures.h"
#include "support/layout_tables.h"
#include "support/table_fixtures.h"

namespace {

using namespace testing_support;

constexpr int secondsPerRun = 60;

using TextFiles = std::vector<std::pair<std::string, std::string>>;

// U+0100 to U+0102 all decompose into 'A' and 'B', which the fonts below map
// to glyphs 1 and 2.
TextFiles dataFiles() {
    return {{"UnicodeData.txt",
             "0100;ONE;Lu;0;L;0041 0042;;;;N;;;;;\n0101;TWO;Lu;0;L;0041 0042;;;;N;;;;;\n"
             "0102;THREE;Lu;0;L;0041 0042;;;;N;;;;;\n"},
            {"glyphlist.txt", "Amacron;0100\n"},
            {"UnicodeRanges.txt", "0100-017F latn DFLT test\n"}};
}

// minimalFont(3) with further glyphs after its three: the given ones and then
// empty ones up to count glyphs, every glyph with the advance of glyph 2, no
// glyph names ('post' 3.0).
FontBuilder grownFontTables(uint16_t count, const std::vector<Bytes>& further = {}) {
    std::vector<Bytes> glyphs = minimalGlyphs(3);
    glyphs.insert(glyphs.end(), further.begin(), further.end());
    glyphs.resize(count);
    GlyphTables tables = glyphTables(glyphs);
    HheaFields hhea;
    hhea.numberOfHMetrics = 3;
    Bytes hmtx = Bytes().u16(500).i16(0).u16(501).i16(10).u16(502).i16(10);
    for (uint16_t i = 3; i < count; ++i) hmtx.i16(0);
    return minimalFont(3)
        .table("maxp", maxpBytes(count))
        .table("glyf", tables.glyf)
        .table("loca", tables.loca)
        .table("hhea", hheaBytes(hhea))
        .table("hmtx", hmtx)
        .table("post", Bytes().u32(0x00030000).zeros(28));
}

Bytes grownFont(uint16_t count, const std::vector<Bytes>& further = {}) {
    return grownFontTables(count, further).build();
}

// Composite glyphs from glyph 3 on, each using the glyph before it `uses`
// times in place, the first of them glyph `leaf`.
Bytes compositeTower(uint16_t levels, uint16_t uses, uint16_t leaf) {
    std::vector<Bytes> composites;
    for (uint16_t level = 0; level < levels; ++level) {
        Bytes glyph = Bytes().i16(-1).zeros(8);
        for (uint16_t use = 0; use < uses; ++use) {
            uint16_t more = use + 1 < uses ? OpenType::GlyphComponent::MORE_COMPONENTS : 0;
            glyph.u16(more | OpenType::GlyphComponent::ARGS_ARE_XY_VALUES)
                .u16(level == 0 ? leaf : 2 + level)
                .u8(0)
                .u8(0);
        }
        composites.push_back(glyph.zeros(2));  // keeps the glyph 4-byte aligned
    }
    return grownFont(static_cast<uint16_t>(3 + levels), composites);
}

struct Case {
    const char* shape;
    Bytes font;
    // The last line, or "" for the success line.
    std::string ending;
    TextFiles files = dataFiles();
    std::string layout = "";
};

const std::string success = "Legacy OpenType font successfully written to output.ttf.";

void expectBoundedRuns(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string directory = runDirectory(c.font.data(), c.files);
        BoundedRun run = runQuilvaneBounded(directory, "input.ttf", "output.ttf", secondsPerRun, c.layout);
        bool written = std::filesystem::exists(directory + "/output.ttf");
        std::filesystem::remove_all(directory);
        ASSERT_EQ(toolEndingFault(run, "output.ttf"), "") << c.shape;
        std::string last = run.output.substr(run.output.rfind('\n', run.output.size() - 2) + 1);
        EXPECT_EQ(last, (c.ending.empty() ? success : c.ending) + "\n") << c.shape;
        EXPECT_EQ(written, c.ending.empty()) << c.shape;
        EXPECT_LE(run.peakKilobytes, 512 * 1024) << c.shape;
    }
}

TEST(HostileInput, AFontNeverGrowsBeyondTheGlyphsItsIndicesCanName) {
    expectBoundedRuns({
        {"65,532 glyphs and three composites", grownFont(65532), ""},
        {"65,533 glyphs and three composites", grownFont(65533),
         "Error: Font \"input.ttf\", adding glyph: Font cannot hold more than 65535 glyphs."},
        {"65,535 glyphs and one composite", grownFont(65535),
         "Error: Font \"input.ttf\", adding glyph: Font cannot hold more than 65535 glyphs."},
    });
}

TEST(HostileInput, CompositeGlyphsCostTheirComponentsNotTheirPaths) {
    const std::string tooManyPoints =
        "Error: Font \"input.ttf\", preparing file data for \"output.ttf\": Composite "
        "glyph \"\" has more than 65535 points.";
    expectBoundedRuns({
        // Empty at the bottom: 8^62 paths and not a single point.
        {"62 levels of 8 uses of an empty glyph", compositeTower(62, 8, 0), ""},
        {"62 levels of 2 uses of a triangle", compositeTower(62, 2, 1), tooManyPoints},
        {"24 levels of 2 uses of a triangle", compositeTower(24, 2, 1), tooManyPoints},
        // 3 * 2^14 = 49,152 points at the top.
        {"14 levels of 2 uses of a triangle", compositeTower(14, 2, 1), ""},
    });
}

// Glyph 1 ('A') into 1000 copies of itself, by each of `times` lookups, each
// the multiple substitution itself or a context lookup that runs it.
Bytes multiplyingGsub(int times, bool throughContext) {
    Bytes multiple = glyphSetsBytes(1, {{1, std::vector<uint16_t>(1000, 1)}});
    std::vector<LookupBytes> lookups;
    std::vector<uint16_t> feature;
    for (int i = 0; i < times; ++i) {
        feature.push_back(static_cast<uint16_t>(i));
        if (throughContext)
            lookups.push_back({5, 0, {contextFormat3Bytes({{1}}, {{0, static_cast<uint16_t>(times)}})}});
        else
            lookups.push_back({2, 0, {multiple}});
    }
    if (throughContext) lookups.push_back({2, 0, {multiple}});
    return layoutTableBytes({{"test", feature}}, lookups);
}

TEST(HostileInput, LayoutTablesCostTheirSizeAndShapingItsString) {
    const std::string tooLong =
        "Error: Font \"input.ttf\", applying OT lookups: Glyph string grown beyond 8192 glyphs.";
    const std::string tooMuch =
        "Error: Font \"input.ttf\", applying OT lookups: Lookups applied to the glyph string took more than 65536 "
        "steps.";
    auto font = [](const Bytes& gsub) { return minimalFont(3).table("GSUB", gsub).build(); };
    expectBoundedRuns({
        {"one glyph into 1000, twice", font(multiplyingGsub(2, false)), tooLong},
        {"one glyph into 1000, three times", font(multiplyingGsub(3, false)), tooLong},
        {"one glyph into 1000, twice through context lookups", font(multiplyingGsub(2, true)), tooLong},
        {"one glyph into 1000, once", font(multiplyingGsub(1, false)), ""},
        {"1000 lookups sharing one of 1000 subtables",
         font(sharedOffsetsTable(1000, 1, 1000, singleFormat1Bytes({2}, 0))), tooMuch},
        {"30 lookups sharing one of 1000 subtables", font(sharedOffsetsTable(30, 1, 1000, singleFormat1Bytes({2}, 0))),
         ""},
        {"16,000 lookups sharing one of 1000 subtables",
         font(sharedOffsetsTable(16000, 1, 1000, singleFormat1Bytes({2}, 0))), tooMuch},
        {"16,000 lookups sharing one of 1 subtable", font(sharedOffsetsTable(16000, 1, 1, singleFormat1Bytes({2}, 0))),
         ""},
    });
}

// A substitution of `type` whose glyphs 1 to 30,000 (one coverage range)
// all name one record list: for multiple and alternate substitution a list of
// `length` glyphs 'A', for ligature substitution a set whose `length` offsets
// all name one ligature of `length` components 'A', for context substitution
// (format 1) a rule set whose `length` offsets all name one rule of `length`
// input glyphs 'A'.
Bytes aliasedRecordsGsub(uint16_t type, uint16_t length) {
    const uint16_t count = 30000;
    Bytes subtable = Bytes().u16(1).u16(6 + 2 * count).u16(count);
    for (uint16_t i = 0; i < count; ++i) subtable.u16(6 + 2 * count + 10);
    subtable.u16(2).u16(1).u16(1).u16(count).u16(0);
    subtable.u16(length);
    if (type == 4 || type == 5) {
        for (uint16_t i = 0; i < length; ++i) subtable.u16(2 + 2 * length);
        if (type == 4)
            subtable.u16(2).u16(length);
        else
            subtable.u16(length).u16(0);
        for (uint16_t i = 1; i < length; ++i) subtable.u16(1);
    } else {
        for (uint16_t i = 0; i < length; ++i) subtable.u16(1);
    }
    return layoutTableBytes({{"test", {0}}}, {{type, 0, {subtable}}});
}

TEST(HostileInput, RecordListsThatManyOffsetsNameAreDecodedOnce) {
    auto font = [](uint16_t type, uint16_t length) {
        return grownFontTables(30001).table("GSUB", aliasedRecordsGsub(type, length)).build();
    };
    expectBoundedRuns({
        {"30,000 offsets naming one sequence of 30,000 glyphs", font(2, 30000),
         "Error: Font \"input.ttf\", applying OT lookups: Glyph string grown beyond 8192 glyphs."},
        {"30,000 offsets naming one alternate set of 30,000 glyphs", font(3, 30000), ""},
        {"30,000 offsets naming one set of 30,000 offsets naming one ligature of 30,000 components", font(4, 30000),
         ""},
        // The longest lists that each offset decodes anew.
        {"30,000 offsets naming one set of 16 offsets naming one ligature of 16 components", font(4, 16), ""},
        {"30,000 offsets naming one rule set of 30,000 offsets naming one rule of 30,000 glyphs", font(5, 30000), "",
         dataFiles(), "full"},
    });
}

// 1000 lookups share one lookup whose 1000 subtables share one of a format
// that does not exist: a million warnings, of which the tool prints as many
// as its limit allows and then one line for the rest.
TEST(HostileInput, WarningsStopAtTheLimitOnPrintedWarnings) {
    Bytes unknownFormat = Bytes().u16(3).u16(0).u16(0);
    Bytes font = minimalFont(3).table("GSUB", sharedOffsetsTable(1000, 1, 1000, unknownFormat)).build();
    std::string directory = runDirectory(font.data(), dataFiles());
    BoundedRun run = runQuilvaneBounded(directory, "input.ttf", "output.ttf", secondsPerRun);
    std::filesystem::remove_all(directory);
    ASSERT_EQ(toolEndingFault(run, "output.ttf"), "");
    const std::string warning =
        "Warning: Font \"input.ttf\", extracting 'GSUB' table: Unknown lookup type 1 subtable "
        "format 3; This lookup 1 subtable format 3 will be ignored.\n";
    const std::string rest = "Warning: Font \"input.ttf\": More than 10000 warnings; the rest are left out.\n";
    std::string expected = "Making legacy composite characters...\n";
    for (int i = 0; i < 10000; ++i) expected += warning;
    EXPECT_EQ(run.output, expected + rest + success + "\n");
}

// A (3,1) format 4 subtable that maps 'A' and 'B' to glyphs 1 and 2 and then
// has 32,764 segments over the same 65,000 codes above U+01FF.
Bytes overlappingSegmentsCmap() {
    const uint32_t segments = 32766;
    Bytes format4 = Bytes().u16(4).u16(0xFFFF).u16(0).u16(2 * segments).zeros(6);
    auto eachSegment = [&](uint32_t first, uint32_t middle, uint32_t last) {
        format4.u16(first);
        for (uint32_t i = 2; i < segments; ++i) format4.u16(middle);
        format4.u16(last);
    };
    eachSegment(0x42, 0xFFFE, 0xFFFF);  // endCode
    format4.u16(0);                     // reservedPad
    eachSegment(0x41, 0x0200, 0xFFFF);  // startCode
    eachSegment(0x10000 - 0x40, 0, 1);  // idDelta
    format4.zeros(2 * segments);        // idRangeOffset
    return cmapTable({{3, 1, format4}});
}

// minimalFont(3) with 65,535 tables in all, their data in reverse tag order.
Bytes manyTablesFont() {
    FontBuilder font = minimalFont(3);
    for (uint32_t i = 0; i < 65535 - 8; ++i) {
        std::string tag = {'z', char('a' + i / 676), char('a' + i / 26 % 26), char('a' + i % 26)};
        font.table(tag, Bytes().u32(i));
    }
    return font.dataInReverseOrder().build();
}

// 'B' (glyph 2, a mark) into `marks` copies of itself after 'A', each of
// which mark-to-base positioning attaches to 'A' across all the marks before.
Bytes manyMarksFont(uint16_t marks) {
    Bytes gsub =
        layoutTableBytes({{"test", {0}}}, {{2, 0, {glyphSetsBytes(1, {{2, std::vector<uint16_t>(marks, 2)}})}}});
    Bytes gpos = gposBytes({{4, 0, {markBaseBytes({{2, {0, {0, 500}}}}, {{1, {Point{250, 700}}}}, 1)}}});
    Bytes gdef = gdefTable(classDefFormat2({{1, 1, 1}, {2, 2, 3}}));
    return minimalFont(3).table("GSUB", gsub).table("GPOS", gpos).table("GDEF", gdef).build();
}

TEST(HostileInput, TableDecodingStaysNearLinear) {
    expectBoundedRuns({
        {"32,766 overlapping format 4 segments", minimalFont(3).table("cmap", overlappingSegmentsCmap()).build(), ""},
        {"a directory of 65,535 tables", manyTablesFont(), ""},
    });
}

TEST(HostileInput, BackwardWalksOverMarksAreBudgeted) {
    expectBoundedRuns({
        {"8,000 marks after one base", manyMarksFont(8000),
         "Error: Font \"input.ttf\", applying OT lookups: Lookups applied to the glyph string took more than 65536 "
         "steps."},
        {"100 marks after one base", manyMarksFont(100), ""},
    });
}

TEST(HostileInput, DataFilesAreBoundedInSizeAndExpansion) {
    auto withUnicodeData = [](const std::string& text) {
        TextFiles files = dataFiles();
        files[0].second = text;
        return files;
    };
    std::string vast = "0100;VAST;Lu;0;L;0041";
    for (int i = 0; i < 100000; ++i) vast += " 0042";
    vast += ";;;;N;;;;;\n";
    // Characters 1000 to 1013 each decompose into two of the next one: 2^14
    // code points for 1000 if expansion did not stop.
    std::string doubling;
    for (int i = 0; i < 14; ++i) {
        std::string next = std::to_string(1001 + i);
        doubling += std::to_string(1000 + i) + ";D;Lu;0;L;" + next + " " + next + ";;;;N;;;;;\n";
    }
    doubling += "1014;D;Lu;0;L;0041 0042;;;;N;;;;;\n";
    const std::string invalid = "Error: Reading from file \"UnicodeData.txt\": Invalid file format.";
    expectBoundedRuns({
        {"one decomposition of 100,001 code points", grownFont(3), invalid, withUnicodeData(vast)},
        {"decompositions doubling at each of 14 levels", grownFont(3), "", withUnicodeData(doubling)},
    });
}

TEST(HostileInput, ADataFileThatCannotBeSizedIsNotReadForever) {
    for (const char* name : {"UnicodeData.txt", "glyphlist.txt", "UnicodeRanges.txt"}) {
        std::string directory = runDirectory(grownFont(3).data(), dataFiles());
        std::filesystem::remove(directory + "/" + name);
        std::filesystem::create_symlink("/dev/zero", directory + "/" + name);
        BoundedRun run = runQuilvaneBounded(directory, "input.ttf", "output.ttf", secondsPerRun);
        std::filesystem::remove_all(directory);
        EXPECT_EQ(toolEndingFault(run, "output.ttf"), "") << name;
        EXPECT_EQ(run.output.substr(run.output.find("Error: ")),
                  "Error: Reading from file \"" + std::string(name) + "\": Error reading file.\n")
            << name;
    }
}

}  // namespace
