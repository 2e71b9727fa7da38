#include "opentype/core/progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/recording_progress.h"

using testing_support::RecordingProgress;

TEST(Progress, CombinesTasksInTheOrderTheyWereAdded) {
    RecordingProgress progress;
    auto first = util::make_counted<OpenType::ProgressTask>(1.0, 10.0);
    auto second = util::make_counted<OpenType::ProgressTask>(3.0, 4.0);
    progress.addTask(first);
    progress.addTask(second);
    EXPECT_EQ(progress.totals, std::vector<double>({1.0, 4.0}));
    EXPECT_TRUE(first->active());
    EXPECT_FALSE(second->active());

    first->advance(5);
    second->setTotal(8);  // not active: no report
    second->setDone(2);   // the first task now counts as finished
    EXPECT_FALSE(first->active());
    EXPECT_TRUE(second->active());
    first->setTotal(20);  // no longer active: no report
    second->advance(10);  // past its total: the full weight
    EXPECT_EQ(progress.reports, std::vector<double>({0.5, 1.0 + 3.0 * 2 / 8, 4.0}));
    EXPECT_EQ(OpenType::ProgressTask(2.0, 0).share(), 0.0);
}
