#ifndef OPENTYPE_GPOS_VALUE_RECORD_H
#define OPENTYPE_GPOS_VALUE_RECORD_H

#include <cstdint>

#include "opentype/core/memory_block.h"
#include "opentype/layout/glyph_string.h"

namespace OpenType {

// The placement and advance adjustments of a GPOS value record. Of device
// tables only variation indices count, which vary the values in a variable
// font; hinting deltas are never read. A plain value: kerning subtables hold
// one or two per pair.
class ValueRecord {
public:
    // Adjusts nothing.
    ValueRecord() = default;
    // Reads the fields valueFormat selects at data and moves data past them;
    // device offsets count from base, without which they are passed over.
    ValueRecord(uint16_t valueFormat, DataPointer& data, const DataPointer* base = nullptr);

    // Adjusts the element at position by all four values.
    void apply(const GlyphString::Iterator& position) const;

    int16_t xPlacement() const noexcept { return xPlacement_; }
    int16_t yPlacement() const noexcept { return yPlacement_; }
    int16_t xAdvance() const noexcept { return xAdvance_; }
    int16_t yAdvance() const noexcept { return yAdvance_; }

private:
    int16_t xPlacement_ = 0;
    int16_t yPlacement_ = 0;
    int16_t xAdvance_ = 0;
    int16_t yAdvance_ = 0;
    // Where the device tables lie in the table, 0 for none: read only when
    // applied in a font that follows variations, as kerning holds thousands.
    uint32_t xPlacementDevice_ = 0;
    uint32_t yPlacementDevice_ = 0;
    uint32_t xAdvanceDevice_ = 0;
};

// The bytes a value record of valueFormat takes: two per field or device
// offset it holds.
uint32_t valueRecordSize(uint16_t valueFormat);

}  // namespace OpenType

#endif
