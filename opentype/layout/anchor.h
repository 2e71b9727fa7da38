#ifndef OPENTYPE_LAYOUT_ANCHOR_H
#define OPENTYPE_LAYOUT_ANCHOR_H

#include <cstdint>
#include <optional>

#include "opentype/core/memory_block.h"

namespace OpenType {

// An attachment spot on a glyph, from a GPOS anchor table. A plain value:
// mark subtables hold thousands of them.
class Anchor {
public:
    static constexpr int16_t noContourPoint = -1;

    static constexpr uint32_t noVariation = 0xFFFFFFFF;

    Anchor(int16_t x, int16_t y, int16_t contourPoint = noContourPoint) : x_(x), y_(y), contourPoint_(contourPoint) {}
    // Format 3: where in the layout table the device tables of the
    // coordinates lie (0 for none), read only when a variable font's
    // positions are followed.
    Anchor(int16_t x, int16_t y, uint32_t xDevice, uint32_t yDevice)
        : x_(x), y_(y), contourPoint_(noContourPoint), xDevice_(xDevice), yDevice_(yDevice) {}

    int16_t x() const noexcept { return x_; }
    int16_t y() const noexcept { return y_; }
    // The contour point the anchor names (format 2), or -1 when it names none.
    int16_t contourPoint() const noexcept { return contourPoint_; }
    uint32_t xDevice() const noexcept { return xDevice_; }
    uint32_t yDevice() const noexcept { return yDevice_; }

private:
    int16_t x_;
    int16_t y_;
    int16_t contourPoint_;
    uint32_t xDevice_ = 0;
    uint32_t yDevice_ = 0;
};

// Where a mark or glyph has no anchor, it holds none.
using OptionalAnchor = std::optional<Anchor>;

// Decodes the anchor table that data points at: formats 1 and 3 (whose
// device tables are found, not read) and 2, which adds a contour point.
Anchor readAnchor(DataPointer data);

// The delta set (outer << 16 | inner index into the GDEF item variation
// store) that the device table at offset of table names when it is a
// variation index table; noVariation for a device table of hinting deltas or
// one that lies beyond the table, which readers pass over too.
uint32_t readVariationIndexAt(const BlockPtr& table, uint64_t offset);

}  // namespace OpenType

#endif
