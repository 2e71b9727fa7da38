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
    // Format 3 in a variable font: the delta sets (outer << 16 | inner index
    // into the GDEF item variation store) that vary the coordinates.
    Anchor(int16_t x, int16_t y, uint32_t xVariation, uint32_t yVariation)
        : x_(x), y_(y), contourPoint_(noContourPoint), xVariation_(xVariation), yVariation_(yVariation) {}

    int16_t x() const noexcept { return x_; }
    int16_t y() const noexcept { return y_; }
    // The contour point the anchor names (format 2), or -1 when it names none.
    int16_t contourPoint() const noexcept { return contourPoint_; }
    uint32_t xVariation() const noexcept { return xVariation_; }
    uint32_t yVariation() const noexcept { return yVariation_; }

private:
    int16_t x_;
    int16_t y_;
    int16_t contourPoint_;
    uint32_t xVariation_ = noVariation;
    uint32_t yVariation_ = noVariation;
};

// Where a mark or glyph has no anchor, it holds none.
using OptionalAnchor = std::optional<Anchor>;

// Decodes the anchor table that data points at: formats 1 and 3 (of whose
// device tables only variation indices count) and 2, which adds a contour
// point.
Anchor readAnchor(DataPointer data);

// The delta set a device table names when it is a variation index table;
// noVariation for a device table of hinting deltas, for none (offset 0) or
// for one that lies beyond the table, which readers pass over too.
uint32_t readVariationIndex(const DataPointer& base, uint16_t offset);
// The same for the device table at that offset of the table.
uint32_t readVariationIndexAt(const BlockPtr& table, uint64_t offset);

}  // namespace OpenType

#endif
