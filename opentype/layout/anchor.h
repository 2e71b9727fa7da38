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

// Where a mark or glyph has no anchor, it holds none.
using OptionalAnchor = std::optional<Anchor>;

// Decodes the anchor table that data points at: formats 1 and 3 (whose
// device tables are not read) and 2, which adds a contour point.
Anchor readAnchor(DataPointer data);

}  // namespace OpenType

#endif
