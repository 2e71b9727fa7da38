#ifndef OPENTYPE_LAYOUT_ANCHOR_H
#define OPENTYPE_LAYOUT_ANCHOR_H

#include <cstdint>

#include "opentype/core/memory_block.h"
#include "util/counted_ptr.h"

namespace OpenType {

// An attachment spot on a glyph, from a GPOS anchor table.
class Anchor {
public:
    virtual ~Anchor();
    // The contour point the anchor names, or -1 when it names none.
    virtual int16_t contourPoint() const = 0;

    int16_t x() const noexcept { return x_; }
    int16_t y() const noexcept { return y_; }

protected:
    // Reads the coordinates that follow the format field at data.
    explicit Anchor(DataPointer data);

private:
    int16_t x_;
    int16_t y_;
};

using AnchorPtr = util::counted_ptr<Anchor>;

// Anchor formats 1 and 3 (whose device tables are not read).
class CoordinateAnchor : public Anchor {
public:
    explicit CoordinateAnchor(DataPointer data) : Anchor(data) {}
    int16_t contourPoint() const override { return -1; }
};

// Anchor format 2: coordinates and a contour point of the glyph.
class ContourPointAnchor : public Anchor {
public:
    explicit ContourPointAnchor(DataPointer data);
    int16_t contourPoint() const override { return static_cast<int16_t>(anchorPoint_); }

    uint16_t anchorPoint() const noexcept { return anchorPoint_; }

private:
    uint16_t anchorPoint_;
};

// Decodes the anchor table that data points at.
AnchorPtr readAnchor(DataPointer data);

}  // namespace OpenType

#endif
