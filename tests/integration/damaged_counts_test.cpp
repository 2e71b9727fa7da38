// Counts damaged to far more than a tiny font's bytes can hold: the tool must
// end by its own rules without allocating or looping for the records the
// counts claim.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/bounded_run.h"
#include "support/font_builder.h"
#include "support/gpos_fixtures.h"
#include "support/gsub_fixtures.h"
#include "support/sfnt_directory.h"

namespace {

using namespace testing_support;

constexpr int secondsPerRun = 60;

uint32_t u16At(const Bytes& bytes, size_t position) { return bigEndian(bytes.data(), position, 2); }

// The layout tables of the tiny font: glyph 1 (for 'A') becomes glyph 2 and
// glyph 2 (for 'B') moves, both under feature 'test'. In both tables the
// first lookup's first subtable starts with a coverage offset at byte 2.
Bytes tinyGsub() { return layoutTableBytes({{"test", {0}}}, {{1, 0, {singleFormat1Bytes({1}, 1)}}}); }
Bytes tinyGpos() {
    return gposBytes({{1, 0, {OffsetBytes().u16(1).offset(coverageBytes({2})).u16(0x0005).u16(20).u16(30).bytes()}}});
}

// Positions in a layout table of the fields the cases damage.
size_t lookupList(const Bytes& table) { return u16At(table, 8); }
size_t firstLookup(const Bytes& table) { return lookupList(table) + u16At(table, lookupList(table) + 2); }
size_t firstFeature(const Bytes& table) {
    size_t featureList = u16At(table, 6);
    return featureList + u16At(table, featureList + 6);
}
size_t firstCoverage(const Bytes& table) {
    size_t subtable = firstLookup(table) + u16At(table, firstLookup(table) + 6);
    return subtable + u16At(table, subtable + 2);
}

// A tiny font: three glyphs, the tables above, and a 'maxp' of version 1.0.
FontBuilder tinyFont(uint16_t numGlyphs = 3) {
    return minimalFont(3)
        .table("maxp", Bytes().u32(0x00010000).u16(numGlyphs).zeros(26))
        .table("GSUB", tinyGsub())
        .table("GPOS", tinyGpos());
}

// Data files under which the tool shapes U+0100 from 'A' and 'B'.
std::string workingDirectory(const Bytes& font) {
    return runDirectory(font.data(), {{"UnicodeData.txt", "0100;TEST;Lu;0;L;0041 0042;;;;N;;;;;\n"},
                                      {"glyphlist.txt", "Amacron;0100\n"},
                                      {"UnicodeRanges.txt", "0100-017F latn DFLT test\n"}});
}

BoundedRun runOn(const Bytes& font) {
    std::string directory = workingDirectory(font);
    BoundedRun run = runQuilvaneBounded(directory, "input.ttf", "output.ttf", secondsPerRun);
    std::filesystem::remove_all(directory);
    return run;
}

// Writes value as the 16-bit field at position of the named layout table.
Bytes withLayoutField(const char* tag, std::function<size_t(const Bytes&)> position, uint16_t value) {
    Bytes table = std::string(tag) == "GSUB" ? tinyGsub() : tinyGpos();
    table.patch16(position(table), value);
    return tinyFont().table(tag, table).build();
}

// A (3,10) format 12 subtable of 2000 groups of 65536 codes each, from the
// last plane of Unicode on: 24 kB of groups for 131 million mappings.
Bytes wideGroupsCmap() {
    const uint32_t groups = 2000;
    Bytes format12 = Bytes().u16(12).u16(0).u32(16 + 12 * groups).u32(0).u32(groups);
    for (uint32_t i = 0; i < groups; ++i) format12.u32((i + 16) << 16).u32((i + 16) << 16 | 0xFFFF).u32(0);
    return cmapTable({{3, 1, format4Subtable({{0x41, 1}, {0x42, 2}})}, {3, 10, format12}});
}

TEST(DamagedCounts, EndByTheToolsRulesWithinTheMemoryOfTheIntactFont) {
    BoundedRun intact = runOn(tinyFont().build());
    ASSERT_EQ(toolEndingFault(intact, "output.ttf"), "");
    ASSERT_EQ(intact.status, 0) << intact.output;

    Bytes manyTables = tinyFont().build();
    manyTables.patch16(4, 0xFFFF);
    struct Case {
        const char* damage;
        Bytes font;
    } cases[] = {
        {"numGlyphs 65535 in 'maxp'", tinyFont(0xFFFF).build()},
        {"numTables 65535", manyTables},
        {"lookup count 65535 in 'GSUB'", withLayoutField("GSUB", lookupList, 0xFFFF)},
        {"lookup count 65535 in 'GPOS'", withLayoutField("GPOS", lookupList, 0xFFFF)},
        {"subtable count 65535 in a 'GSUB' lookup",
         withLayoutField(
             "GSUB", [](const Bytes& t) { return firstLookup(t) + 4; }, 0xFFFF)},
        {"lookup index count 65535 in a 'GSUB' feature",
         withLayoutField(
             "GSUB", [](const Bytes& t) { return firstFeature(t) + 2; }, 0xFFFF)},
        {"lookup index 65535 in a 'GPOS' feature",
         withLayoutField(
             "GPOS", [](const Bytes& t) { return firstFeature(t) + 4; }, 0xFFFF)},
        {"script count 65535 in 'GSUB'", withLayoutField(
                                             "GSUB", [](const Bytes& t) { return u16At(t, 4); }, 0xFFFF)},
        {"2000 format 12 groups of 65536 codes", tinyFont().table("cmap", wideGroupsCmap()).build()},
        {"coverage glyph count 65535 in 'GSUB'",
         withLayoutField(
             "GSUB", [](const Bytes& t) { return firstCoverage(t) + 2; }, 0xFFFF)},
    };
    for (const Case& c : cases) {
        BoundedRun run = runOn(c.font);
        EXPECT_EQ(toolEndingFault(run, "output.ttf"), "") << c.damage;
        EXPECT_LE(run.peakKilobytes, 2 * intact.peakKilobytes) << c.damage;
    }
}

}  // namespace
