/*
 * Passes installed fonts through the container's read and write and compares the result with the
 * input. Both files are parsed again from their bytes by the test helpers, so the check does not
 * rest on the container's own view of its tables. An external sanitizer then judges the output
 * where it is installed; a missing font or tool skips the test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "opentype/file/font_file.h"
#include "support/font_builder.h"
#include "support/recording_font_file.h"
#include "support/sfnt_directory.h"

namespace {

using testing_support::TableRecord;

class RealFontThroughTheContainer : public testing::TestWithParam<const char*> {};

TEST_P(RealFontThroughTheContainer, IsWrittenBackWithItsTablesAndValidChecksums) {
    const std::string input = GetParam();
    if (!std::filesystem::exists(input)) GTEST_SKIP() << input << " is not installed";
    const std::string output = testing_support::temporaryDirectory() + "/out.ttf";
    testing_support::RecordingFontFile font;
    font.read(input.c_str());
    font.write(output.c_str());

    std::vector<uint8_t> before = testing_support::readFile(input), after = testing_support::readFile(output);
    std::vector<TableRecord> inputRecords = testing_support::tableRecords(before);
    std::vector<TableRecord> outputRecords = testing_support::tableRecords(after);
    // The loop below pairs records by index, so differing counts have to end the test here.
    ASSERT_EQ(outputRecords.size(), inputRecords.size());
    for (size_t i = 0; i < outputRecords.size(); ++i) {
        const TableRecord& record = outputRecords[i];
        SCOPED_TRACE(record.tag);
        EXPECT_EQ(record.tag, inputRecords[i].tag);
        EXPECT_EQ(testing_support::tableContent(after, record), testing_support::tableContent(before, inputRecords[i]));
        EXPECT_EQ(record.checksum, testing_support::expectedChecksum(after, record));
    }
    EXPECT_EQ(testing_support::wordSum(after), 0xB1B0AFBAu);

    // The skip comes after the container checks, so those have run even without the tool.
    if (std::system("command -v ots-sanitize >/dev/null 2>&1") != 0) GTEST_SKIP() << "ots-sanitize is not installed";
    std::string sanitized = output + ".sanitized";
    EXPECT_EQ(std::system(("ots-sanitize '" + output + "' '" + sanitized + "' >/dev/null 2>&1").c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(DebianFonts, RealFontThroughTheContainer,
                         testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                         "/usr/share/fonts/truetype/freefont/FreeSans.ttf"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // path and extension are dropped: DejaVuSans.
                             return std::filesystem::path(info.param).stem().string();
                         });

}  // namespace
