/*
 * Tracks the innermost decoding scope through one static pointer.
 */
#include "opentype/layout/shared_structures.h"

#include "opentype/layout/class_def.h"
#include "opentype/layout/coverage.h"
#include "opentype/layout/lookup.h"

namespace OpenType {

SharedStructures* SharedStructures::current_ = nullptr;

SharedStructures::SharedStructures() : outer_(current_) { current_ = this; }

// Scopes must end innermost first, or current_ is left pointing at a destroyed one.
SharedStructures::~SharedStructures() { current_ = outer_; }

}  // namespace OpenType
