#ifndef TESTS_SUPPORT_RECORDING_PROGRESS_H
#define TESTS_SUPPORT_RECORDING_PROGRESS_H

#include <vector>

#include "opentype/core/progress.h"

namespace testing_support {

// Records every total and every progress report, in order.
struct RecordingProgress : OpenType::Progress {
    void totalChanged(double total) override { totals.push_back(total); }
    void progressed(double done) override { reports.push_back(done); }

    std::vector<double> totals;
    std::vector<double> reports;
};

}  // namespace testing_support

#endif
