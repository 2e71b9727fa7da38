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

class RegressionCorpus : public testing::TestWithParam<fuzzing::Target> {};

TEST_P(RegressionCorpus, EveryInputRunsThroughItsTarget) {
    std::filesystem::path folder = regressions / GetParam().name;
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no inputs for " << GetParam().name;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(file.path().string());
        std::vector<uint8_t> input = testing_support::readFile(file.path().string());
        GetParam().entry(input.data(), input.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, RegressionCorpus, testing::ValuesIn(fuzzing::targets),
                         [](const testing::TestParamInfo<fuzzing::Target>& info) { return info.param.name; });

TEST(RegressionCorpus, EveryFolderNamesATarget) {
    for (const auto& folder : std::filesystem::directory_iterator(regressions)) {
        if (!folder.is_directory()) continue;
        std::string name = folder.path().filename().string();
        EXPECT_TRUE(std::any_of(std::begin(fuzzing::targets), std::end(fuzzing::targets),
                                [&](const fuzzing::Target& target) { return name == target.name; }))
            << name;
    }
}

}  // namespace
