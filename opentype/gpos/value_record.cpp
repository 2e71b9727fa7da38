#include "opentype/gpos/value_record.h"

namespace OpenType {

namespace {

int16_t readIf(uint16_t valueFormat, uint16_t bit, DataPointer& data) {
    return (valueFormat & bit) != 0 ? data.readInt16() : 0;
}

}  // namespace

// The fields are declared in file order, so the initialisers read in file order.
ValueRecord::ValueRecord(uint16_t valueFormat, DataPointer& data)
    : xPlacement_(readIf(valueFormat, 0x0001, data)),
      yPlacement_(readIf(valueFormat, 0x0002, data)),
      xAdvance_(readIf(valueFormat, 0x0004, data)),
      yAdvance_(readIf(valueFormat, 0x0008, data)) {
    // Device table offsets are passed over unread; reading them still checks
    // that a truncated record fails.
    for (uint16_t bit = 0x0010; bit <= 0x0080; bit <<= 1) readIf(valueFormat, bit, data);
}

void ValueRecord::apply(const GlyphString::Iterator& position) const {
    position->adjustPosition(xPlacement_, yPlacement_, xAdvance_, yAdvance_);
}

uint32_t valueRecordSize(uint16_t valueFormat) {
    uint32_t size = 0;
    for (uint16_t bit = 0x0001; bit <= 0x0080; bit <<= 1)
        if ((valueFormat & bit) != 0) size += 2;
    return size;
}

}  // namespace OpenType
