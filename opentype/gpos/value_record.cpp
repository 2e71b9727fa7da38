/*
 * Reads GPOS value records, whose format word selects by bit which fields are present, and finds
 * their device tables again later. Construction keeps the four plain values and only passes over
 * the device offsets. When a record applies in a font that follows variations, ValueRecordArray
 * computes the record's place, reads those offsets and hands them to applyVariation().
 */
#include "opentype/gpos/value_record.h"

namespace OpenType {

namespace {

constexpr uint16_t valueBits = 0x000F;
constexpr uint16_t xPlacementDevice = 0x0010;
constexpr uint16_t yPlacementDevice = 0x0020;
constexpr uint16_t xAdvanceDevice = 0x0040;
constexpr uint16_t yAdvanceDevice = 0x0080;

int16_t readIf(uint16_t valueFormat, uint16_t bit, DataPointer& data) {
    return (valueFormat & bit) != 0 ? data.readInt16() : 0;
}

// The offset is unsigned but is read as signed, so the cast keeps 0x9000 from turning negative.
// The result counts from where base.offset() does, not from base, with 0 left to mean no device
// table.
uint32_t readDevice(uint16_t valueFormat, uint16_t bit, DataPointer& data, const DataPointer& base) {
    auto offset = static_cast<uint16_t>(readIf(valueFormat, bit, data));
    return offset != 0 ? base.offset() + offset : 0;
}

}  // namespace

// The fields are declared in file order, so the initialisers read in file order.
ValueRecord::ValueRecord(uint16_t valueFormat, DataPointer& data)
    : xPlacement_(readIf(valueFormat, 0x0001, data)),
      yPlacement_(readIf(valueFormat, 0x0002, data)),
      xAdvance_(readIf(valueFormat, 0x0004, data)),
      yAdvance_(readIf(valueFormat, 0x0008, data)) {
    // Reading the offsets passed over still checks that a truncated record fails.
    for (uint16_t bit : {xPlacementDevice, yPlacementDevice, xAdvanceDevice, yAdvanceDevice})
        readIf(valueFormat, bit, data);
}

void ValueRecord::applyVariation(const GlyphString::Iterator& position, const ValueDevices& devices) {
    LayoutFont* font = position->font();
    position->adjustVariation(font->positioningDeviceVariation(devices.xPlacement),
                              font->positioningDeviceVariation(devices.yPlacement),
                              font->positioningDeviceVariation(devices.xAdvance));
}

uint32_t valueRecordSize(uint16_t valueFormat) {
    uint32_t size = 0;
    // Bits above 0x0080 add nothing. Format 0x0044 has two bits set and gives 4 bytes.
    for (uint16_t bit = 0x0001; bit <= 0x0080; bit <<= 1)
        if ((valueFormat & bit) != 0) size += 2;
    return size;
}

// Reading made sure that every record's bytes are there.
ValueDevices ValueRecordArray::devices(uint32_t index) const {
    // The device offsets follow the plain values, so the size of those is skipped first: format
    // 0x0044 has one value, and its device offset lies 2 bytes into the record.
    DataPointer data = base_ + (first_ + index * stride_ + valueRecordSize(valueFormat_ & valueBits));
    ValueDevices devices;
    devices.xPlacement = readDevice(valueFormat_, xPlacementDevice, data, base_);
    devices.yPlacement = readDevice(valueFormat_, yPlacementDevice, data, base_);
    // The y advance offset comes last in a record, so leaving it unread misplaces none of the
    // others.
    devices.xAdvance = readDevice(valueFormat_, xAdvanceDevice, data, base_);
    return devices;
}

}  // namespace OpenType
