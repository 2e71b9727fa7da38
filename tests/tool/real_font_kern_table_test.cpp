// A 'kern' table built from GPOS on installed fonts with their precomposed
// mappings removed: tests/tool/check_kern_table.py compares it with what
// HarfBuzz kerns and draws a few pairs through FreeType's kerning call.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/font_builder.h"
#include "support/tool_run.h"

namespace {

using testing_support::runCommand;
using testing_support::ToolRun;

// The single quotes make the shell take text as one word, spaces included; text must not contain a
// single quote itself, since that would end the quoting early.
std::string inQuotes(const std::string& text) { return "'" + text + "'"; }

bool installed(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

class KernTableRealFont : public testing::TestWithParam<const char*> {};

TEST_P(KernTableRealFont, KernsAsHarfBuzzAndFreeTypeReadsIt) {
    const std::string font = GetParam();
    // GTEST_SKIP returns from the test body, so the first unreadable file ends the test as
    // skipped, not failed, and the message names just that one.
    for (const std::string& needed :
         {font, std::string("/usr/share/unicode/UnicodeData.txt"), std::string("/usr/share/aglfn/glyphlist.txt"),
          std::string("/usr/bin/hb-shape"), std::string("/usr/bin/ots-sanitize")})
        if (!installed(needed)) GTEST_SKIP() << needed << " is not installed";
    if (runCommand("/usr/bin/python3 -c 'import fontTools, freetype'").status != 0)
        GTEST_SKIP() << "fontTools or freetype-py is not installed";
    std::string directory = testing_support::temporaryDirectory();
    // The source directory macro is a string literal joined to its neighbours, so the shell's
    // opening quote sits in the literal before it and the closing quote in the one after.
    runCommand("cp /usr/share/unicode/UnicodeData.txt /usr/share/aglfn/glyphlist.txt '" QUILVANE_SOURCE_DIR
               "/data/UnicodeRanges.txt' " +
               inQuotes(directory));
    ToolRun stripping =
        runCommand("/usr/bin/python3 '" QUILVANE_SOURCE_DIR "/scripts/strip-precomposed.py' " + inQuotes(font) + " " +
                   inQuotes(directory + "/input.ttf") + " " + inQuotes(directory + "/UnicodeData.txt"));
    ASSERT_EQ(stripping.status, 0) << stripping.output;
    // Both runs read the same input.ttf in the same layout mode and differ only in the 'kern'
    // switch, so plain.ttf is the baseline against which the check sees what the switch added.
    ToolRun plain = testing_support::runQuilvane(directory, "input.ttf plain.ttf", "QUILVANE_LAYOUT=full");
    ASSERT_EQ(plain.status, 0) << plain.output;
    ToolRun built = testing_support::runQuilvane(directory, "input.ttf built.ttf",
                                                 "QUILVANE_LAYOUT=full QUILVANE_KERN_TABLE=build");
    ASSERT_EQ(built.status, 0) << built.output;
    ToolRun check = runCommand("cd " + inQuotes(directory) +
                               " && /usr/bin/python3 '" QUILVANE_SOURCE_DIR
                               "/tests/tool/check_kern_table.py' input.ttf plain.ttf built.ttf --freetype");
    EXPECT_EQ(check.status, 0) << check.output;
    // The exit status alone would not show that the script got as far as reporting on a table, so
    // its summary phrase is required too.
    EXPECT_NE(check.output.find("pairs in the table"), std::string::npos) << check.output;
}

// Gentium Plus fits all its pairs; Noto Sans has more than a table holds.
INSTANTIATE_TEST_SUITE_P(Installed, KernTableRealFont,
                         testing::Values("/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf",
                                         "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // directory and everything from the first '-' or '.' are cut:
                             // ".../GentiumPlus-Regular.ttf" gives "GentiumPlus". Two styles of
                             // one family would get the same name, which GoogleTest rejects.
                             std::string name = info.param;
                             name = name.substr(name.rfind('/') + 1);
                             return name.substr(0, name.find_first_of("-."));
                         });

}  // namespace
