// Replays every input that once made a fuzz target fail through the same
// entry as the target. A fault shows as a crash or a sanitizer report.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "support/font_builder.h"

namespace {

const std::filesystem::path regressions = QUILVANE_SOURCE_DIR "/fuzz/regressions";

// The targets that have regression inputs; a new folder of inputs adds its
// target here, or EveryFolderIsReplayed fails.
const char* const replayed[] = {"conversion", "conversion_switches", "shaping", "unicode_data"};

const fuzzing::Target* target(const std::string& name) {
    for (const fuzzing::Target& candidate : fuzzing::targets)
        if (name == candidate.name) return &candidate;
    return nullptr;
}

class RegressionCorpus : public testing::TestWithParam<const char*> {};

TEST_P(RegressionCorpus, EveryInputRunsThroughItsTarget) {
    const fuzzing::Target* replaying = target(GetParam());
    ASSERT_NE(replaying, nullptr) << "no fuzz target " << GetParam();
    std::filesystem::path folder = regressions / GetParam();
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    size_t inputs = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(file.path().string());
        std::vector<uint8_t> input = testing_support::readFile(file.path().string());
        replaying->entry(input.data(), input.size());
        ++inputs;
    }
    EXPECT_NE(inputs, 0u) << folder;
}

INSTANTIATE_TEST_SUITE_P(Targets, RegressionCorpus, testing::ValuesIn(replayed),
                         [](const testing::TestParamInfo<const char*>& info) { return info.param; });

TEST(RegressionCorpus, EveryFolderIsReplayed) {
    for (const auto& folder : std::filesystem::directory_iterator(regressions)) {
        if (!folder.is_directory()) continue;
        std::string name = folder.path().filename().string();
        EXPECT_TRUE(std::any_of(std::begin(replayed), std::end(replayed), [&](const char* replaying) {
            return name == replaying;
        })) << name;
    }
}

}  // namespace
