/*
 * Decodes an anchor table into a plain value, rejecting formats outside 1 to 3.
 */
#include "opentype/layout/anchor.h"

#include "opentype/core/exception.h"

namespace OpenType {

Anchor readAnchor(DataPointer data) {
    uint16_t format = data.readUInt16();
    if (format < 1 || format > 3) throw Exception("Invalid anchor format " + util::shared_string(uint32_t(format)));
    int16_t x = data.readInt16();
    int16_t y = data.readInt16();
    if (format != 2) return Anchor(x, y);
    // A stored 0xFFFF becomes -1, the same as noContourPoint.
    return Anchor(x, y, static_cast<int16_t>(data.readUInt16()));
}

}  // namespace OpenType
