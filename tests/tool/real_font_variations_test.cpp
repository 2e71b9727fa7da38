#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/font_builder.h"
#include "support/tool_run.h"

// Variable fonts of tests/data/fonts with their precomposed mappings removed,
// through the whole tool: in full layout mode the new composites follow
// HarfBuzz's shaping at the default instance, the axes' extremes and a few
// random locations (tests/tool/check_variations.py), and with designed
// placement as in static instances at the corners of the design space and
// within 2 units of them halfway there; in
// classic mode they keep the default instance, with one warning. The outputs
// pass OTS.

namespace {

using testing_support::runCommand;
using testing_support::ToolRun;

const std::string python = "/usr/bin/python3 ";

std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

std::string script(const std::string& path) { return python + shellQuoted(QUILVANE_SOURCE_DIR "/" + path) + " "; }

std::string missingPrerequisite() {
    for (const char* file : {"/usr/share/unicode/UnicodeData.txt", "/usr/share/aglfn/glyphlist.txt"})
        if (access(file, R_OK) != 0) return std::string(file) + " is not installed";
    if (runCommand(python + "-c 'import fontTools.varLib.instancer'").status != 0) return "fontTools is not installed";
    for (const char* tool : {"ots-sanitize", "hb-shape"})
        if (runCommand(std::string("command -v ") + tool).status != 0) return std::string(tool) + " is not installed";
    return "";
}

class RealFontVariations : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string missing = missingPrerequisite();
        if (!missing.empty()) GTEST_SKIP() << missing;
        directory = testing_support::temporaryDirectory();
        runCommand("cp /usr/share/unicode/UnicodeData.txt /usr/share/aglfn/glyphlist.txt " +
                   shellQuoted(QUILVANE_SOURCE_DIR "/data/UnicodeRanges.txt") + " " + shellQuoted(directory));
        std::string font = QUILVANE_SOURCE_DIR "/tests/data/fonts/" + std::string(GetParam());
        ToolRun stripping = runCommand(script("scripts/strip-precomposed.py") + shellQuoted(font) + " " +
                                       path("input.ttf") + " " + path("UnicodeData.txt"));
        ASSERT_EQ(stripping.status, 0) << stripping.output;
    }

    std::string path(const std::string& name) const { return shellQuoted(directory + "/" + name); }

    std::string directory;
};

TEST_P(RealFontVariations, FullModeCompositesVaryAsTheShaping) {
    ToolRun run = testing_support::runQuilvane(directory, "input.ttf output.ttf", "QUILVANE_LAYOUT=full");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Warning"), std::string::npos) << run.output;
    ToolRun sanitized = runCommand("ots-sanitize " + path("output.ttf"));
    EXPECT_EQ(sanitized.status, 0) << sanitized.output;
    ToolRun check = runCommand(script("tests/tool/check_variations.py") + path("input.ttf") + " " + path("output.ttf") +
                               " " + shellQuoted(directory) + " --random 3");
    EXPECT_EQ(check.status, 0) << check.output;
}

TEST_P(RealFontVariations, ClassicModeSaysOnceThatItsCompositesDoNotVary) {
    ToolRun run = testing_support::runQuilvane(directory, "input.ttf output.ttf");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string warning = "The font is variable: its new glyphs are right at the default instance only";
    size_t found = run.output.find(warning);
    EXPECT_NE(found, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(warning, found + 1), std::string::npos) << run.output;
    ToolRun sanitized = runCommand("ots-sanitize " + path("output.ttf"));
    EXPECT_EQ(sanitized.status, 0) << sanitized.output;
}

// Designed placement works its moves out again at each master and on a grid
// between them: at the corners of the design space it places the composites
// as in a static instance there, and halfway between the default and each
// corner within the 2 units that a correction between masters may leave
// (tests/tool/check_designed_variations.py --between), saying once that it
// interpolates between the masters, and the output stays valid.
TEST_P(RealFontVariations, DesignedPlacementIsRightAtTheCornersAndCloseHalfwayThere) {
    ToolRun run = testing_support::runQuilvane(directory, "input.ttf output.ttf",
                                               "QUILVANE_LAYOUT=full QUILVANE_PLACEMENT=designed");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string warning =
        "Warning: Font \"input.ttf\": The font is variable: designed placement is right at the default instance, "
        "the masters and the corners of the design space, and interpolated between them (shaped placement makes "
        "the new glyphs right at every instance).";
    size_t found = run.output.find(warning);
    EXPECT_NE(found, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Warning", found + 1), std::string::npos) << run.output;
    ToolRun sanitized = runCommand("ots-sanitize " + path("output.ttf"));
    EXPECT_EQ(sanitized.status, 0) << sanitized.output;
    ToolRun check = runCommand(script("tests/tool/check_designed_variations.py") + shellQuoted(QUILVANE_BINARY) +
                               " input.ttf " + shellQuoted(directory) + " --between");
    EXPECT_EQ(check.status, 0) << check.output;
}

INSTANTIATE_TEST_SUITE_P(Fonts, RealFontVariations, testing::Values("Cabin-Variable.ttf", "Comfortaa-Variable.ttf"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('-'));
                         });

}  // namespace
