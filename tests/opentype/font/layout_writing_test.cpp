// The layout tables of a font written with additions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opentype/font/font.h"
#include "opentype/gsub/gsub_table.h"
#include "support/font_builder.h"
#include "support/layout_table_bytes.h"
#include "support/recording_font.h"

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

}  // namespace
