#ifndef OPENTYPE_GPOS_VALUE_RECORD_H
#define OPENTYPE_GPOS_VALUE_RECORD_H

#include <cstdint>

#include "opentype/core/memory_block.h"
#include "opentype/layout/glyph_string.h"
#include "opentype/layout/layout_font.h"

namespace OpenType {

// Where the device tables of a value record lie in the layout table, 0 for
// none. Of device tables only variation indices count, which vary the values
// in a variable font; hinting deltas are never read.
struct ValueDevices {
    uint32_t xPlacement = 0;
    uint32_t yPlacement = 0;
    uint32_t xAdvance = 0;
};

// The placement and advance adjustments of a GPOS value record. A plain
// value of four numbers: kerning subtables hold thousands. The device offsets
// stay in the table, and a font that follows variations reads them there as
// a record applies (ValueRecordArray): kept in every record, they made the
// records two and a half times as large in every font.
class ValueRecord {
public:
    // Adjusts nothing.
    ValueRecord() = default;
    // Reads the fields valueFormat selects at data and moves data past them,
    // device offsets included.
    ValueRecord(uint16_t valueFormat, DataPointer& data);

    // Adjusts the element at position by all four values and, in a font that
    // follows variations, by the device tables that findDevices() gives,
    // asked for only then.
    template <class FindDevices>
    void apply(const GlyphString::Iterator& position, const FindDevices& findDevices) const {
        if (position->font()->tracksVariations()) applyVariation(position, findDevices());
        position->adjustPosition(xPlacement_, yPlacement_, xAdvance_, yAdvance_);
    }

    int16_t xPlacement() const noexcept { return xPlacement_; }
    int16_t yPlacement() const noexcept { return yPlacement_; }
    int16_t xAdvance() const noexcept { return xAdvance_; }
    int16_t yAdvance() const noexcept { return yAdvance_; }

private:
    static void applyVariation(const GlyphString::Iterator& position, const ValueDevices& devices);

    int16_t xPlacement_ = 0;
    int16_t yPlacement_ = 0;
    int16_t xAdvance_ = 0;
    int16_t yAdvance_ = 0;
};

// The bytes a value record of valueFormat takes: two per field or device
// offset it holds.
uint32_t valueRecordSize(uint16_t valueFormat);

// Where a subtable's value records of one format lie, one every stride bytes
// from first on, their device offsets counted from base: what finds a
// record's device tables again.
class ValueRecordArray {
public:
    ValueRecordArray() = default;
    ValueRecordArray(uint16_t valueFormat, const DataPointer& base, const DataPointer& first, uint32_t stride)
        : base_(base), first_(static_cast<uint32_t>(first - base)), stride_(stride), valueFormat_(valueFormat) {}

    // The device tables of the record numbered index.
    ValueDevices devices(uint32_t index) const;

private:
    DataPointer base_;
    uint32_t first_ = 0;
    uint32_t stride_ = 0;
    uint16_t valueFormat_ = 0;
};

}  // namespace OpenType

#endif
