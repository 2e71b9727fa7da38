// The GDEF classes and the coverage and class definition tables of installed
// fonts, compared with what fontTools reads from the same bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "opentype/font/font.h"
#include "opentype/layout/class_def.h"
#include "opentype/layout/coverage.h"
#include "opentype/layout/gdef_table.h"
#include "support/recording_font.h"
#include "support/tool_run.h"

namespace {

using OpenType::GlyphId;

const std::string python = "/usr/bin/python3";

// The exit status tells whether the module loads: python ends with a nonzero status when the
// import raises an exception.
bool fontToolsAvailable() { return testing_support::runCommand(python + " -c 'import fontTools'").status == 0; }

using ClassMap = std::map<GlyphId, uint16_t>;

// One table that fontTools decoded: where it lies and what it holds.
struct DumpedTable {
    std::string tag;
    uint32_t offset;
    std::vector<GlyphId> glyphs;  // coverage, in coverage index order
    ClassMap classes;             // class definition, nonzero classes only
};

struct Dump {
    ClassMap glyphClasses;
    ClassMap markClasses;
    std::vector<DumpedTable> coverages;
    std::vector<DumpedTable> classDefs;
};

// Reads one record per line, split at white space. A GDEF line holds a glyph and its class, as in
// "gdef-mark 12 3". A table line holds the tag, the offset and then the items, as in "coverage
// GSUB 100 5 8" or "classdef GPOS 200 5:1 8:2".
Dump parseDump(const std::string& text) {
    Dump dump;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "gdef-glyph" || kind == "gdef-mark") {
            unsigned glyph, value;
            fields >> glyph >> value;
            (kind == "gdef-glyph" ? dump.glyphClasses : dump.markClasses)[GlyphId(glyph)] = uint16_t(value);
            continue;
        }
        if (kind != "coverage" && kind != "classdef") {
            // This failure is nonfatal, so the function can still return a value and the later
            // lines are read too.
            ADD_FAILURE() << "unexpected line from the dump: " << line;
            continue;
        }
        DumpedTable table;
        fields >> table.tag >> table.offset;
        for (std::string item; fields >> item;) {
            // The colon, not the kind of line, decides where an item goes: "8" is appended to the
            // glyphs, whose position is the coverage index, while "8:2" sets class 2 for glyph 8.
            size_t colon = item.find(':');
            if (colon == std::string::npos) {
                table.glyphs.push_back(GlyphId(std::stoul(item)));
            } else {
                table.classes[GlyphId(std::stoul(item.substr(0, colon)))] =
                    uint16_t(std::stoul(item.substr(colon + 1)));
            }
        }
        (kind == "coverage" ? dump.coverages : dump.classDefs).push_back(table);
    }
    return dump;
}

// Class 0 is the class of glyphs that a definition does not list, so a glyph absent from the dump
// is expected to have it.
uint16_t classIn(const ClassMap& classes, GlyphId glyph) {
    auto found = classes.find(glyph);
    return found == classes.end() ? 0 : found->second;
}

class RealFontLayout : public ::testing::TestWithParam<const char*> {
protected:
    // The skips and the ASSERT leave SetUp at once, and the framework then runs no test body. The
    // bodies can therefore rely on a filled dump and a font that has been read.
    void SetUp() override {
        if (!std::ifstream(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        if (!fontToolsAvailable()) GTEST_SKIP() << "fontTools is not installed";
        std::string script = std::string(QUILVANE_SOURCE_DIR) + "/tests/opentype/layout/layout_tables_dump.py";
        testing_support::ToolRun run = testing_support::runCommand(python + " '" + script + "' '" + GetParam() + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        dump = parseDump(run.output);
        font.read(GetParam());
        numGlyphs = font.numGlyphs();
    }

    // Offsets in the dump count from the start of the table, so callers add them to this pointer.
    // The tag must have four characters, since they are read by index.
    OpenType::DataPointer tableStart(const std::string& tag) {
        OpenType::Tag tableTag(tag[0], tag[1], tag[2], tag[3]);
        return OpenType::DataPointer(font.find(tableTag, true)->serialise());
    }

    Dump dump;
    testing_support::RecordingFont font;
    uint32_t numGlyphs = 0;
};

TEST_P(RealFontLayout, GdefClassesMatch) {
    ASSERT_TRUE(font.gdef(true));
    for (uint32_t glyph = 0; glyph < numGlyphs; ++glyph) {
        ASSERT_EQ(font.glyphClass(GlyphId(glyph)), classIn(dump.glyphClasses, GlyphId(glyph))) << "glyph " << glyph;
        ASSERT_EQ(font.markAttachClass(GlyphId(glyph)), classIn(dump.markClasses, GlyphId(glyph))) << "glyph " << glyph;
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(font.warnings.empty()) << font.warnings.front();
}

TEST_P(RealFontLayout, CoveragesMatch) {
    // Without this check, a dump with no coverages would pass with the loop never entered.
    ASSERT_FALSE(dump.coverages.empty());
    for (const DumpedTable& table : dump.coverages) {
        SCOPED_TRACE(table.tag + " coverage at " + std::to_string(table.offset));
        auto coverage = OpenType::readCoverage(tableStart(table.tag) + table.offset, &font);
        ASSERT_EQ(coverage->glyphCount(), table.glyphs.size());
        EXPECT_EQ(coverage->lastGlyph(), table.glyphs.back());
        std::vector<GlyphId> covered;
        for (uint32_t glyph = 0; glyph < numGlyphs; ++glyph) {
            uint16_t index = 0;
            if (!coverage->find(GlyphId(glyph), &index)) continue;
            // This check is fatal because the index is used on the expected glyphs right after it.
            ASSERT_LT(index, table.glyphs.size());
            EXPECT_EQ(table.glyphs[index], glyph) << "index " << index;
            covered.push_back(GlyphId(glyph));
        }
        // Each covered glyph was compared with the entry at its own index, so equal counts mean
        // that no listed glyph was missed.
        EXPECT_EQ(covered.size(), table.glyphs.size());
    }
}

TEST_P(RealFontLayout, ClassDefinitionsMatch) {
    for (const DumpedTable& table : dump.classDefs) {
        SCOPED_TRACE(table.tag + " class definition at " + std::to_string(table.offset));
        auto classDef = OpenType::readClassDef(tableStart(table.tag) + table.offset);
        // Class 0 counts as a class: classes up to 4 give a count of 5, and a definition that
        // leaves every glyph in class 0 gives 1.
        uint32_t largest = 0;
        for (uint32_t glyph = 0; glyph < numGlyphs; ++glyph) {
            uint16_t expected = classIn(table.classes, GlyphId(glyph));
            ASSERT_EQ(classDef->classOf(GlyphId(glyph)), expected) << "glyph " << glyph;
            largest = std::max<uint32_t>(largest, expected);
        }
        EXPECT_EQ(classDef->classCount(), largest + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(InstalledFonts, RealFontLayout,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
                                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));

}  // namespace
