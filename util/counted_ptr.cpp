/*
 * Hands a count block to the destroy function stored in it.
 */
#include "util/counted_ptr.h"

namespace util::detail {

void destroy_block(count_block* block) noexcept { block->destroy(block); }

}  // namespace util::detail
