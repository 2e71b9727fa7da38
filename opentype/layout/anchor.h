#ifndef OPENTYPE_LAYOUT_ANCHOR_H
#define OPENTYPE_LAYOUT_ANCHOR_H

#include <cstdint>
#include <optional>

#include "opentype/core/memory_block.h"

namespace OpenType {

// An attachment spot on a glyph, from a GPOS anchor table. A plain value:
// mark subtables hold thousands of them. The device offsets of format 3 stay
// in the table, and a font that follows variations reads them there as a
// mark attaches (readAnchorDevices): kept in every anchor, they made anchors
// more than twice as large in every font.
class Anchor {
public:
    static constexpr int16_t noContourPoint = -1;

    static constexpr uint32_t noVariation = 0xFFFFFFFF;

    Anchor(int16_t x, int16_t y, int16_t contourPoint = noContourPoint) : x_(x), y_(y), contourPoint_(contourPoint) {}

    int16_t x() const noexcept { return x_; }
    int16_t y() const noexcept { return y_; }
    // The contour point the anchor names (format 2), or -1 when it names none.
    int16_t contourPoint() const noexcept { return contourPoint_; }

private:
    int16_t x_;
    int16_t y_;
    int16_t contourPoint_;
};

// Where the device tables of an anchor's coordinates lie in the layout table,
// 0 for none.
struct AnchorDevices {
    uint32_t x = 0;
    uint32_t y = 0;
};

// An anchor and where its device tables lie, as a mark attaches by it; an
// anchor alone has none.
struct AnchorWithDevices {
    AnchorWithDevices(const Anchor& anchor, const AnchorDevices& devices = {}) : anchor(anchor), devices(devices) {}

    Anchor anchor;
    AnchorDevices devices;
};

// Where a mark or glyph has no anchor, it holds none.
using OptionalAnchor = std::optional<Anchor>;

// Decodes the anchor table that data points at: formats 1 and 3 (whose
// device tables are passed over) and 2, which adds a contour point.
Anchor readAnchor(DataPointer data);
// Finds the device tables of the anchor table that data points at, which
// readAnchor decoded: those of format 3, none for the others.
AnchorDevices readAnchorDevices(DataPointer data);

// The delta set (outer << 16 | inner index into the GDEF item variation
// store) that the device table at offset of table names when it is a
// variation index table; noVariation for a device table of hinting deltas or
// one that lies beyond the table, which readers pass over too.
uint32_t readVariationIndexAt(const BlockPtr& table, uint64_t offset);

}  // namespace OpenType

#endif
