#ifndef OPENTYPE_CORE_PROGRESS_H
#define OPENTYPE_CORE_PROGRESS_H

#include <vector>

#include "util/counted_ptr.h"

namespace OpenType {

class Progress;

// One step of a long operation, reported to its Progress as a share of its
// weight.
class ProgressTask {
public:
    ProgressTask(double weight, double total) : weight_(weight), total_(total) {}

    double weight() const noexcept { return weight_; }
    double share() const noexcept;
    bool active() const noexcept { return active_; }
    void setActive(bool active) noexcept { active_ = active; }
    void setTotal(double total);
    void setDone(double done);
    void advance(double amount);

private:
    friend class Progress;
    void notify();

    bool active_ = false;
    Progress* owner_ = nullptr;
    double weight_;
    double total_;
    double done_ = 0;
};

// Receives the combined progress of its tasks, in the order they were added.
class Progress {
public:
    virtual ~Progress();
    void addTask(const util::counted_ptr<ProgressTask>& task);

protected:
    virtual void totalChanged(double total) = 0;
    virtual void progressed(double done) = 0;

private:
    friend class ProgressTask;
    void taskNotified(ProgressTask* task);

    std::vector<util::counted_ptr<ProgressTask>> tasks_;
    ProgressTask* current_ = nullptr;
    double total_ = 0;
};

}  // namespace OpenType

#endif
