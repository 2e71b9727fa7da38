// The switches beyond the default run together on installed fonts with their
// precomposed mappings removed: each leaves the tables it writes as it writes
// them alone, and together they pass the checks each passes alone.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/font_builder.h"
#include "support/tool_run.h"

namespace {

using testing_support::runCommand;
using testing_support::ToolRun;

// The trailing space lets callers append the script or "-c" directly.
const std::string python = "/usr/bin/python3 ";

std::string inQuotes(const std::string& text) { return "'" + text + "'"; }

// The adjacent literals join before the + applies, so path is relative to the source directory.
// The result ends in a space, ready for the first argument.
std::string script(const std::string& path) { return python + inQuotes(QUILVANE_SOURCE_DIR "/" + path) + " "; }

bool installed(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// Each is one assignment for the tool's environment; the test joins them with single spaces, so
// none may contain a space.
const char* const designed = "QUILVANE_PLACEMENT=designed";
const char* const extended = "QUILVANE_LAYOUT_TABLES=extend";
const char* const kernBuilt = "QUILVANE_KERN_TABLE=build";

// layout serves twice, as the value of QUILVANE_LAYOUT and as the end of the test's name, so it
// must hold only characters that GoogleTest allows in names.
struct Font {
    const char* path;
    const char* layout;
};

class SwitchesTogether : public testing::TestWithParam<Font> {};

// What the tables the names list hold in two outputs, compared byte for byte:
// one line per table that differs.
std::string differingTables(const std::string& directory, const std::string& one, const std::string& other,
                            const std::string& tags) {
    // The reader hands out a table's stored bytes without decoding them, so even a different
    // encoding of equal content counts as a difference. A table absent from both fonts compares
    // equal as None, while one absent from a single font differs. The tags are split at bare
    // commas and passed unquoted, so the list must have no spaces.
    return runCommand("cd " + inQuotes(directory) + " && " + python +
                      "-c 'import sys; from fontTools.ttLib import TTFont; a, b = TTFont(sys.argv[1]), "
                      "TTFont(sys.argv[2]); [print(t, \"differs\") for t in sys.argv[3].split(\",\") "
                      "if (a.reader[t] if t in a.reader else None) != (b.reader[t] if t in b.reader else None)]' " +
                      one + " " + other + " " + tags)
        .output;
}

TEST_P(SwitchesTogether, EachWritesItsTablesAsAloneAndAllPassTheirChecks) {
    const Font& font = GetParam();
    // The programs are looked up by full path like the data files, and the first one that cannot
    // be read skips the test.
    for (const std::string& needed : {std::string(font.path), std::string("/usr/share/unicode/UnicodeData.txt"),
                                      std::string("/usr/share/aglfn/glyphlist.txt"), std::string("/usr/bin/hb-shape"),
                                      std::string("/usr/bin/ots-sanitize")})
        if (!installed(needed)) GTEST_SKIP() << needed << " is not installed";
    if (runCommand(python + "-c 'import fontTools'").status != 0) GTEST_SKIP() << "fontTools is not installed";
    std::string directory = testing_support::temporaryDirectory();
    runCommand("cp /usr/share/unicode/UnicodeData.txt /usr/share/aglfn/glyphlist.txt '" QUILVANE_SOURCE_DIR
               "/data/UnicodeRanges.txt' " +
               inQuotes(directory));
    ToolRun stripping = runCommand(script("scripts/strip-precomposed.py") + inQuotes(font.path) + " " +
                                   inQuotes(directory + "/input.ttf") + " " + inQuotes(directory + "/UnicodeData.txt"));
    ASSERT_EQ(stripping.status, 0) << stripping.output;
    // The trailing space separates this assignment from the switches appended to it below, as in
    // "QUILVANE_LAYOUT=full QUILVANE_PLACEMENT=designed".
    const std::string layout = std::string("QUILVANE_LAYOUT=") + font.layout + " ";
    // The outputs are chosen so that all.ttf has a partner for each comparison below: a run with
    // fewer switches that should still write the compared tables identically. A new switch needs
    // both its own run here and a place in the last one.
    const struct {
        const char* output;
        std::string switches;
    } runs[] = {
        {"designed.ttf", designed},
        {"extended.ttf", extended},
        {"extended-kern.ttf", std::string(extended) + " " + kernBuilt},
        {"designed-extended.ttf", std::string(designed) + " " + extended},
        {"all.ttf", std::string(designed) + " " + extended + " " + kernBuilt},
    };
    // Each run starts from the same input.ttf and writes its own file, so their order does not
    // matter. A failed run stops the test, because the comparisons need all the outputs.
    for (const auto& run : runs) {
        ToolRun converted =
            testing_support::runQuilvane(directory, std::string("input.ttf ") + run.output, layout + run.switches);
        ASSERT_EQ(converted.status, 0) << run.switches << "\n" << converted.output;
    }
    // Designed placement draws the composites; the layout tables and 'kern'
    // follow the decompositions, whatever draws them.
    EXPECT_EQ(differingTables(directory, "all.ttf", "designed.ttf", "glyf,loca,hmtx,hhea,maxp"), "");
    // An empty result means that no listed table differs. The extended run lacks designed
    // placement and the built 'kern', so equality here shows that neither changes the layout
    // tables.
    EXPECT_EQ(differingTables(directory, "all.ttf", "extended.ttf", "GSUB,GPOS,GDEF"), "");
    // The partner has to be extended-kern.ttf, as extended.ttf was made without the switch that
    // builds 'kern'. The two runs then differ only in placement.
    EXPECT_EQ(differingTables(directory, "all.ttf", "extended-kern.ttf", "kern"), "");

    // Shaping is checked on the output with every switch on, against the stripped input that still
    // shapes the characters decomposed.
    ToolRun layoutCheck =
        runCommand(script("tests/tool/check_extended_layout.py") + inQuotes(directory + "/input.ttf") + " " +
                   inQuotes(directory + "/all.ttf") + " --limit 800 --min-agree 0.9 --min-agree-unnamed 0.99");
    EXPECT_EQ(layoutCheck.status, 0) << layoutCheck.output;
    // The script takes the input, a font without the built table and one with it.
    // designed-extended.ttf is the second because it differs from all.ttf only in the 'kern'
    // switch.
    ToolRun kernCheck = runCommand("cd " + inQuotes(directory) + " && " + script("tests/tool/check_kern_table.py") +
                                   "input.ttf designed-extended.ttf all.ttf");
    EXPECT_EQ(kernCheck.status, 0) << kernCheck.output;
}

// Noto Sans has more kerning pairs than a 'kern' table holds; Gentium Plus
// runs in classic mode, which reads none of its 'GDEF'.
INSTANTIATE_TEST_SUITE_P(Installed, SwitchesTogether,
                         testing::Values(Font{"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "full"},
                                         Font{"/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf",
                                              "classic"}),
                         [](const testing::TestParamInfo<Font>& info) {
                             // Shortens the path to the family and adds the mode, as in
                             // "NotoSans_full" and "GentiumPlus_classic", so one font can be
                             // listed in both modes without a clash of names.
                             std::string name = info.param.path;
                             name = name.substr(name.rfind('/') + 1);
                             return name.substr(0, name.find_first_of("-.")) + "_" + info.param.layout;
                         });

}  // namespace
