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
Bytes grownFont(uint16_t count, const std::vector<Bytes>& further = {}) {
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
        .table("post", Bytes().u32(0x00030000).zeros(28))
        .build();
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
};

const std::string success = "Legacy OpenType font successfully written to output.ttf.";

void expectBoundedRuns(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string directory = runDirectory(c.font.data(), c.files);
        BoundedRun run = runQuilvaneBounded(directory, "input.ttf", "output.ttf", secondsPerRun);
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
    const std::string tooManyPoints = "Error: Font \"input.ttf\", preparing file data for \"output.ttf\": Composite "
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

}  // namespace
