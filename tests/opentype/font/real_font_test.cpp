/*
 * Reads an installed font, extracts all its glyphs, writes it again and has outside programs
 * examine the new file. The test runs once for each font path in the list at the end; the fixture
 * skips a path that is not installed, and the test body skips when the checking programs are
 * absent. It expects no warnings from the font object, then lets ots-sanitize judge the file alone
 * and a script compare it with the source font.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "opentype/font/font.h"
#include "opentype/glyf/glyph.h"
#include "support/font_builder.h"
#include "support/recording_font.h"
#include "support/tool_run.h"

namespace {

using testing_support::RecordingFont;
using testing_support::runCommand;

bool installed(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

bool haveFontTools() { return runCommand("/usr/bin/python3 -c 'import fontTools'").status == 0; }

class RewrittenRealFont : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!installed(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
};

// Every glyph cut out and every glyph-dependent table rebuilt: the glyphs, the
// mappings and all other tables must survive, and the rebuilt tables must
// agree with the glyphs.
TEST_P(RewrittenRealFont, SurvivesGlyphExtractionAndRewrite) {
    if (!haveFontTools() || !installed("/usr/bin/ots-sanitize")) GTEST_SKIP() << "fontTools or ots-sanitize missing";
    RecordingFont font;
    font.read(GetParam());
    uint16_t count = font.numGlyphs();
    for (OpenType::GlyphId i = 0; i < count; ++i) ASSERT_TRUE(font.glyph(i)) << i;
    EXPECT_NE(font.charToGlyph(0x41), 0);  // decodes 'cmap', so it is written anew
    std::string written = testing_support::temporaryDirectory() + "/written.ttf";
    font.write(written.c_str());
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(font.warnings.empty()) << font.warnings.front();

    testing_support::ToolRun ots = runCommand("ots-sanitize '" + written + "'");
    EXPECT_EQ(ots.status, 0) << ots.output;
    testing_support::ToolRun check =
        runCommand("/usr/bin/python3 '" QUILVANE_SOURCE_DIR "/tests/opentype/font/check_rewritten_font.py' '" +
                   std::string(GetParam()) + "' '" + written + "'");
    EXPECT_EQ(check.status, 0) << check.output;
}

INSTANTIATE_TEST_SUITE_P(Installed, RewrittenRealFont,
                         testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                         "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
                                         "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so a path
                             // ending in LiberationSans-Regular.ttf is cut to LiberationSans.
                             std::string name = info.param;
                             name = name.substr(name.rfind('/') + 1);
                             return name.substr(0, name.find_first_of("-."));
                         });

}  // namespace
