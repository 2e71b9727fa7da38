#include "opentype/gpos/value_record.h"

#include "opentype/layout/layout_font.h"

namespace OpenType {

namespace {

int16_t readIf(uint16_t valueFormat, uint16_t bit, DataPointer& data) {
    return (valueFormat & bit) != 0 ? data.readInt16() : 0;
}

uint32_t readDevice(uint16_t valueFormat, uint16_t bit, DataPointer& data, const DataPointer* base) {
    // Reading an offset passed over still checks that a truncated record fails.
    auto offset = static_cast<uint16_t>(readIf(valueFormat, bit, data));
    return base != nullptr && offset != 0 ? base->offset() + offset : 0;
}

}  // namespace

// The fields are declared in file order, so the initialisers read in file order.
ValueRecord::ValueRecord(uint16_t valueFormat, DataPointer& data, const DataPointer* base)
    : xPlacement_(readIf(valueFormat, 0x0001, data)),
      yPlacement_(readIf(valueFormat, 0x0002, data)),
      xAdvance_(readIf(valueFormat, 0x0004, data)),
      yAdvance_(readIf(valueFormat, 0x0008, data)),
      xPlacementDevice_(readDevice(valueFormat, 0x0010, data, base)),
      yPlacementDevice_(readDevice(valueFormat, 0x0020, data, base)),
      xAdvanceDevice_(readDevice(valueFormat, 0x0040, data, base)) {
    readIf(valueFormat, 0x0080, data);  // the y advance does not move glyphs
}

void ValueRecord::apply(const GlyphString::Iterator& position) const {
    LayoutFont* font = position->font();
    if (font->tracksVariations()) {
        position->adjustVariation(font->positioningDeviceVariation(xPlacementDevice_),
                                  font->positioningDeviceVariation(yPlacementDevice_),
                                  font->positioningDeviceVariation(xAdvanceDevice_));
    }
    position->adjustPosition(xPlacement_, yPlacement_, xAdvance_, yAdvance_);
}

uint32_t valueRecordSize(uint16_t valueFormat) {
    uint32_t size = 0;
    for (uint16_t bit = 0x0001; bit <= 0x0080; bit <<= 1)
        if ((valueFormat & bit) != 0) size += 2;
    return size;
}

}  // namespace OpenType
