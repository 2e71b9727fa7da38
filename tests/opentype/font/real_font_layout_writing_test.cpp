// Installed fonts written with an empty lookup inserted first in 'GSUB' and
// 'GPOS': the tables must stay valid, decodable, about as large, and shape
// exactly as before (tests/opentype/font/check_layout_round_trip.py).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "opentype/font/font.h"
#include "opentype/gpos/gpos_table.h"
#include "opentype/gsub/gsub_table.h"
#include "support/font_builder.h"
#include "support/recording_font.h"
#include "support/tool_run.h"

namespace {

using testing_support::runCommand;

bool installed(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

bool toolsAvailable() {
    return runCommand("/usr/bin/python3 -c 'import fontTools'").status == 0 && installed("/usr/bin/ots-sanitize") &&
           installed("/usr/bin/hb-shape");
}

// The lookup put first: single adjustments or substitutions without subtables.
OpenType::LayoutAdditions emptyLookupFirst() {
    OpenType::LayoutAdditions additions;
    additions.lookup = OpenType::LayoutAdditions::Lookup{0, 1, 0, {}, 0};
    return additions;
}

// The written font's path, or "" when the font is not installed.
std::string writeWithEmptyLookup(const std::string& path, std::string& warnings) {
    testing_support::RecordingFont font(OpenType::LayoutMode::full);
    font.read(path.c_str());
    if (auto gsub = font.gsub(false)) gsub->setAdditions(emptyLookupFirst());
    if (auto gpos = font.gpos(false)) gpos->setAdditions(emptyLookupFirst());
    std::string written = testing_support::temporaryDirectory() + "/written.ttf";
    font.write(written.c_str());
    for (const std::string& warning : font.warnings) warnings += warning + "\n";
    return written;
}

// Returns the checker's lines; a failure is the test's.
std::string checkRoundTrip(const std::string& path) {
    std::string warnings;
    std::string written = writeWithEmptyLookup(path, warnings);
    testing_support::ToolRun check =
        runCommand("/usr/bin/python3 '" QUILVANE_SOURCE_DIR "/tests/opentype/font/check_layout_round_trip.py' '" +
                   path + "' '" + written + "'");
    EXPECT_EQ(check.status, 0) << path << "\n" << check.output;
    // Warnings of the reading (subtables it leaves out) may come; the
    // writing must give none.
    EXPECT_EQ(warnings.find("kept as read"), std::string::npos) << warnings;
    return check.output;
}

class LayoutWritingRealFont : public testing::TestWithParam<const char*> {};

TEST_P(LayoutWritingRealFont, EmptyLookupFirstShapesAsRead) {
    if (!installed(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    if (!toolsAvailable()) GTEST_SKIP() << "fontTools, ots-sanitize or hb-shape missing";
    checkRoundTrip(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Installed, LayoutWritingRealFont,
                         testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                         "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                         "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf",
                                         "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name = name.substr(name.rfind('/') + 1);
                             return name.substr(0, name.find_first_of("-."));
                         });

// For measuring many fonts by hand, left out of the suite (tests/CMakeLists.txt):
// QUILVANE_LAYOUT_ROUND_TRIP names a file with one font path a line; each
// font's figures are printed.
TEST(LayoutWritingSweep, FontsOfAList) {
    const char* list = std::getenv("QUILVANE_LAYOUT_ROUND_TRIP");
    ASSERT_NE(list, nullptr) << "QUILVANE_LAYOUT_ROUND_TRIP names no list of fonts";
    std::ifstream paths(list);
    for (std::string path; std::getline(paths, path);)
        if (!path.empty()) std::cout << path << "\n" << checkRoundTrip(path);
}

}  // namespace
