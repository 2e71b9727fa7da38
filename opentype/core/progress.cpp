/*
 * Merges the progress of weighted tasks into one figure. A task's advance reaches its owner
 * through notify(). The owner makes that task current and reports the weights before it plus its
 * share.
 */
#include "opentype/core/progress.h"

namespace OpenType {

double ProgressTask::share() const noexcept {
    if (total_ == 0) return 0;
    // Work beyond the total must not count for more than the weight.
    if (done_ >= total_) return weight_;
    return weight_ * done_ / total_;
}

void ProgressTask::setTotal(double total) {
    total_ = total;
    // Notifying from a waiting task would make it the current one.
    if (active_) notify();
}

void ProgressTask::setDone(double done) {
    done_ = done;
    notify();
}

void ProgressTask::advance(double amount) {
    done_ += amount;
    notify();
}

void ProgressTask::notify() {
    if (owner_ != nullptr) owner_->taskNotified(this);
}

Progress::~Progress() = default;

void Progress::addTask(const util::counted_ptr<ProgressTask>& task) {
    task->owner_ = this;
    if (tasks_.empty()) {
        task->setActive(true);
        current_ = task.get();
    }
    tasks_.push_back(task);
    total_ += task->weight();
    totalChanged(total_);
}

void Progress::taskNotified(ProgressTask* task) {
    if (current_ != task) {
        if (current_ != nullptr) current_->setActive(false);
        task->setActive(true);
        current_ = task;
    }
    // Tasks added earlier count in full, finished or not.
    double finished = 0;
    for (const auto& each : tasks_) {
        if (each.get() == task) break;
        finished += each->weight();
    }
    progressed(finished + task->share());
}

}  // namespace OpenType
