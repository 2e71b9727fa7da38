/*
 * Makes a tag's bytes printable for messages.
 */
#include "opentype/core/tag.h"

namespace OpenType {

util::shared_string Tag::text() const {
    // "cvt " ends at length 3, four blanks at 1.
    uint32_t length = 4;
    while (length > 1 && bytes_[length - 1] == ' ') --length;
    return util::printable(util::shared_string(reinterpret_cast<const char*>(bytes_), length));
}

}  // namespace OpenType
