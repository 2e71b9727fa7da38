/*
 * Decodes GPOS anchors in two separate steps: readAnchor gives the coordinates, readAnchorDevices
 * the places of the format 3 device tables, which readVariationIndexAt can then look into.
 */
#include "opentype/layout/anchor.h"

#include "opentype/core/exception.h"

namespace OpenType {

namespace {

constexpr uint16_t variationIndexFormat = 0x8000;
constexpr uint16_t deviceFormat = 3;

}  // namespace

uint32_t readVariationIndexAt(const BlockPtr& table, uint64_t offset) {
    // The offset is 64 bits wide, so adding the 6 bytes read below cannot wrap for a 32-bit
    // position near its maximum.
    if (offset + 6 > table->length()) return Anchor::noVariation;
    DataPointer device(table, static_cast<uint32_t>(offset));
    uint32_t outer = device.readUInt16();
    uint32_t inner = device.readUInt16();
    return device.readUInt16() == variationIndexFormat ? outer << 16 | inner : Anchor::noVariation;
}

Anchor readAnchor(DataPointer data) {
    uint16_t format = data.readUInt16();
    if (format < 1 || format > 3) throw Exception("Invalid anchor format " + util::shared_string(uint32_t(format)));
    int16_t x = data.readInt16();
    int16_t y = data.readInt16();
    if (format == 1 || format == deviceFormat) return Anchor(x, y);
    return Anchor(x, y, static_cast<int16_t>(data.readUInt16()));
}

AnchorDevices readAnchorDevices(DataPointer data) {
    uint32_t anchor = data.offset();
    // Device offsets that the table is too short to hold vary nothing.
    if (data.readUInt16() != deviceFormat || anchor + 10 > data.block()->length()) return {};
    data.advance(4);  // the coordinates
    uint16_t xDevice = data.readUInt16();
    uint16_t yDevice = data.readUInt16();
    // Stored offsets count from the anchor: 16 in an anchor at 100 gives 116. A stored 0 stays 0,
    // meaning no device.
    return {xDevice != 0 ? anchor + xDevice : 0, yDevice != 0 ? anchor + yDevice : 0};
}

}  // namespace OpenType
