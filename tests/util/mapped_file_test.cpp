/*
 * Maps real files and checks the outcome, size and data pointer that MappedFile reports, and that
 * writes stay out of the file. The table of paths and limits runs in both reading modes with the
 * same expectations.
 */
#include "util/mapped_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/font_builder.h"

namespace {

using util::MappedFile;

struct MappingCase {
    const char* name;
    std::string path;
    uint64_t sizeLimit;
    MappedFile::Outcome outcome;
    size_t size;
};

TEST(MappedFile, MapsRegularFilesWithinTheLimitOnly) {
    std::string directory = testing_support::temporaryDirectory();
    testing_support::writeFile(directory + "/five", {1, 2, 3, 4, 5});
    testing_support::writeFile(directory + "/empty", {});
    // The limit is inclusive: five bytes fit a limit of 5 and are refused at 4. Being unmappable
    // and being impossible to open are separate outcomes, which tool/data_file.cpp turns into
    // different errors.
    const MappingCase cases[] = {
        {"a file", directory + "/five", 5, MappedFile::Outcome::mapped, 5},
        {"an empty file", directory + "/empty", 5, MappedFile::Outcome::mapped, 0},
        {"a file over the limit", directory + "/five", 4, MappedFile::Outcome::notMappable, 0},
        {"a directory", directory, 1 << 20, MappedFile::Outcome::notMappable, 0},
        {"a device", "/dev/zero", 1 << 20, MappedFile::Outcome::notMappable, 0},
        {"a missing file", directory + "/missing", 5, MappedFile::Outcome::cannotOpen, 0},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (MappedFile::Reading reading : {MappedFile::Reading::whole, MappedFile::Reading::inParts}) {
            MappedFile file(c.path, c.sizeLimit, reading);
            EXPECT_EQ(file.outcome(), c.outcome);
            EXPECT_EQ(file.size(), c.size);
            // An empty file counts as mapped, yet its data is null just as after a failure, so
            // only the outcome tells them apart.
            EXPECT_EQ(file.data() == nullptr, c.size == 0);
        }
    }
}

TEST(MappedFile, WritesChangeTheMappingAloneUntilItsPagesAreReleased) {
    std::string path = testing_support::temporaryDirectory() + "/five";
    testing_support::writeFile(path, {1, 2, 3, 4, 5});
    MappedFile file(path, 5, MappedFile::Reading::inParts);
    // Stops the test here on failure, since the next line writes through data().
    ASSERT_EQ(file.outcome(), MappedFile::Outcome::mapped);
    file.data()[4] = 9;
    EXPECT_EQ(std::vector<uint8_t>(file.data(), file.data() + 5), std::vector<uint8_t>({1, 2, 3, 4, 9}));
    EXPECT_EQ(file.offsetOf(file.text() + 3), 3u);
    EXPECT_EQ(testing_support::readFile(path), std::vector<uint8_t>({1, 2, 3, 4, 5}));

    // Released pages are read from the file again.
    file.releasePages();
    // The 9 written above is lost and byte 4 is 5 again, so changes must be used before the
    // release.
    EXPECT_EQ(std::vector<uint8_t>(file.data(), file.data() + 5), std::vector<uint8_t>({1, 2, 3, 4, 5}));
}

}  // namespace
