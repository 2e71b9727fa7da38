/*
 * Keeps the open scopes as a linked stack: each remembers the one before it, so they must close in
 * reverse order.
 */
#include "opentype/layout/shared_structures.h"

#include <atomic>

namespace OpenType {

SharedStructures* SharedStructures::current_ = nullptr;

SharedStructures::SharedStructures() : outer_(current_) { current_ = this; }

SharedStructures::~SharedStructures() { current_ = outer_; }

size_t SharedStructures::newTypeIndex() {
    static std::atomic<size_t> count{0};
    return count++;
}

}  // namespace OpenType
