// The layout tables of a font written with additions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opentype/font/font.h"
#include "opentype/gsub/gsub_table.h"
#include "opentype/layout/gdef_table.h"
#include "opentype/tables/kern_table.h"
#include "support/font_builder.h"
#include "support/layout_table_bytes.h"
#include "support/layout_tables.h"
#include "support/recording_font.h"
#include "support/table_dump.h"

namespace {

using OpenType::Tag;
using testing_support::Bytes;
using testing_support::RecordingFont;

// The lookup list first, then the script and feature lists: a feature of
// 33,000 lookup indices lies beyond its reach once the lists come first.
Bytes unreachableLookupList() {
    Bytes table = Bytes().u32(0x00010000).u16(20).u16(40).u16(10);
    table.u16(1).u16(4).u16(1).u16(0).u16(0);                        // LookupList, an empty lookup
    table.u16(1).tag("latn").u16(8).u16(4).u16(0);                   // ScriptList, Script
    table.u16(0).u16(0xFFFF).u16(1).u16(0);                          // its default LangSys
    table.u16(1).tag("test").u16(8).u16(0).u16(33000).zeros(66000);  // FeatureList, Feature
    return table;
}

// A feature parameter table whose length its tag does not tell.
Bytes unknownFeatureParams() {
    Bytes table = testing_support::layoutTableBytes({{"test", {}}}, {{1, 0, {}}});
    size_t featureTable = table.size() - 10 - 4;  // the lookup list (4) and lookup (6) follow it
    return table.patch16(featureTable, 4);
}

struct KeptCase {
    const char* name;
    Bytes gsub;
    const char* reason;
};

// A table that cannot be written with its additions is kept as read, with
// one warning, and the font is still written.
TEST(LayoutWriting, ATableThatCannotBeLaidOutIsKeptAsRead) {
    std::vector<KeptCase> cases = {
        {"offsets out of reach", unreachableLookupList(), "Offsets do not fit the table's 16-bit fields"},
        {"feature parameters", unknownFeatureParams(), "Feature parameters of unknown length in feature 'test'"},
    };
    for (const KeptCase& c : cases) {
        std::string path = testing_support::minimalFont(3).table("GSUB", c.gsub).write();
        RecordingFont font(OpenType::LayoutMode::full);
        font.read(path.c_str());
        OpenType::LayoutAdditions additions;
        additions.lookup = OpenType::LayoutAdditions::Lookup{0, 1, 0, {}, 0};
        font.gsub(true)->setAdditions(additions);
        std::string written = testing_support::temporaryDirectory() + "/written.ttf";
        font.write(written.c_str());
        EXPECT_EQ(font.warnings, std::vector<std::string>({"Font \"" + path + "\", writing tables to file \"" +
                                                           written + "\", writing the layout table with additions: " +
                                                           c.reason + "; Table 'GSUB' is kept as read."}))
            << c.name;
        RecordingFont reread;
        reread.read(written.c_str());
        EXPECT_EQ(testing_support::blockBytes(reread.find(Tag("GSUB"), true)->serialise()), c.gsub.data()) << c.name;
    }
}

std::string writtenCopy(OpenType::Font& font) {
    std::string path = testing_support::temporaryDirectory() + "/written.ttf";
    font.write(path.c_str());
    return path;
}

OpenType::BlockPtr writtenTable(OpenType::Font& font, const Tag& tag) {
    RecordingFont written;
    written.read(writtenCopy(font).c_str());
    return written.find(tag, true)->serialise();
}

// The new glyphs join the glyph class definition; the attachment class
// definition and the mark glyph sets stay, in either version that has them.
TEST(LayoutWriting, GdefTakesAddedGlyphClasses) {
    if (!testing_support::fontToolsAvailable()) GTEST_SKIP() << "fontTools is not installed";
    Bytes classes = testing_support::classDefFormat2({{1, 2, 1}, {3, 3, 3}});
    for (uint32_t version : {0x00010002u, 0x00010003u}) {
        Bytes gdef = testing_support::gdefTableWithMarkSets(classes, {{3}}, version);
        std::string path = testing_support::minimalFont(8).table("GDEF", gdef).write();
        RecordingFont font(OpenType::LayoutMode::full);
        font.read(path.c_str());
        font.gdef(true)->addGlyphClasses({{5, 1}, {6, 1}, {3, 0}});
        OpenType::BlockPtr written = writtenTable(font, Tag("GDEF"));
        EXPECT_EQ(testing_support::fontToolsDump("GDEF", written), "class 1:1 2:1 5:1 6:1\nkept MarkGlyphSetsDef\n")
            << version;
        // The new definition takes as many bytes as the one read, which is
        // not kept beside it (only alignment may be added).
        EXPECT_LT(written->length(), gdef.size() + classes.size()) << version;
        EXPECT_TRUE(font.warnings.empty()) << font.warnings.front();
    }
}

// A GDEF without a glyph class definition stays as read.
TEST(LayoutWriting, GdefWithoutGlyphClassesStaysAsRead) {
    Bytes gdef = testing_support::gdefTable(Bytes(), testing_support::classDefFormat2({{3, 3, 1}}));
    std::string path = testing_support::minimalFont(3).table("GDEF", gdef).write();
    RecordingFont font;
    font.read(path.c_str());
    font.gdef(true)->addGlyphClasses({{5, 1}});
    EXPECT_EQ(testing_support::blockBytes(writtenTable(font, Tag("GDEF"))), gdef.data());
}

// A glyph class definition that could not be read cannot take glyphs: the
// table is kept as read, with a warning after the one of the reading.
TEST(LayoutWriting, GdefWithADamagedGlyphClassDefinitionIsKeptAsRead) {
    Bytes gdef = testing_support::gdefTable(testing_support::classDefFormat2({{1, 2, 1}, {4, 4, 9}}));
    std::string path = testing_support::minimalFont(5).table("GDEF", gdef).write();
    RecordingFont font;
    font.read(path.c_str());
    font.gdef(true)->addGlyphClasses({{5, 1}});
    std::string written = writtenCopy(font);
    ASSERT_EQ(font.warnings.size(), 2u);
    EXPECT_EQ(font.warnings[1], "Font \"" + path + "\", writing tables to file \"" + written +
                                    "\", writing the glyph class definition with additions: The glyph class "
                                    "definition could not be read; Table 'GDEF' is kept as read.");
    RecordingFont reread;
    reread.read(written.c_str());
    EXPECT_EQ(testing_support::blockBytes(reread.find(Tag("GDEF"), true)->serialise()), gdef.data());
}

Bytes kernSubtable(const std::vector<std::vector<int>>& pairs) {
    Bytes bytes = Bytes().u16(0).u16(14 + 6 * static_cast<uint32_t>(pairs.size())).u16(1);
    bytes.u16(static_cast<uint32_t>(pairs.size())).u16(6).u16(0).u16(6 * static_cast<uint32_t>(pairs.size()) - 6);
    for (const std::vector<int>& pair : pairs) bytes.u16(pair[0]).u16(pair[1]).i16(pair[2]);
    return bytes;
}

// Added pairs go in glyph order among those of their subtable; a subtable
// that would outgrow its 16-bit length is left as it is, with a warning.
TEST(LayoutWriting, KernTakesAddedPairs) {
    if (!testing_support::fontToolsAvailable()) GTEST_SKIP() << "fontTools is not installed";
    Bytes kern =
        Bytes().u16(0).u16(2).append(kernSubtable({{1, 2, -50}, {3, 1, 20}})).append(kernSubtable({{2, 2, 5}}));
    std::string path = testing_support::minimalFont(3).table("kern", kern).write();
    RecordingFont font;
    font.read(path.c_str());
    auto table = font.kern(true);
    EXPECT_TRUE(table->addPairs(0, {{{5, 2}, 40}, {{1, 5}, -30}, {{1, 2}, -60}}));
    OpenType::KernTable::Pairs tooMany;
    for (uint32_t i = 0; i < OpenType::KernTable::maxPairs; ++i)
        tooMany.push_back({{static_cast<OpenType::GlyphId>(i), 7}, 1});
    EXPECT_FALSE(table->addPairs(1, tooMany));
    EXPECT_EQ(font.warnings, std::vector<std::string>({"Font \"" + path +
                                                       "\": Kerning subtable 1 would hold 10921 pairs, more than "
                                                       "10920: it is left as it is."}));
    EXPECT_EQ(testing_support::fontToolsDump("kern", writtenTable(font, Tag("kern")), 11000),
              "subtable 1 1:2:-60 1:5:-30 3:1:20 5:2:40\nsubtable 1 2:2:5\n");
}

// A font without 'kern' can be given one.
TEST(LayoutWriting, ANewKernTable) {
    if (!testing_support::fontToolsAvailable()) GTEST_SKIP() << "fontTools is not installed";
    std::string path = testing_support::minimalFont(3).write();
    RecordingFont font;
    font.read(path.c_str());
    auto table = util::make_counted<OpenType::KernTable>(&font);
    table->addPairs(table->addSubtable(OpenType::KernTable::horizontal), {{{2, 1}, -10}, {{1, 2}, 10}});
    font.add(table, true);
    EXPECT_EQ(testing_support::fontToolsDump("kern", writtenTable(font, Tag("kern"))), "subtable 1 1:2:10 2:1:-10\n");
}

}  // namespace
