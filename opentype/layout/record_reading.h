#ifndef OPENTYPE_LAYOUT_RECORD_READING_H
#define OPENTYPE_LAYOUT_RECORD_READING_H

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "opentype/core/memory_block.h"

namespace OpenType {

// The number of records of recordSize bytes that fit between data and the end
// of its block. Records of no bytes (a value format of 0, a class count of 0)
// fit in any number.
inline uint32_t recordsThatFit(const DataPointer& data, uint32_t recordSize) {
    if (recordSize == 0) return UINT32_MAX;
    uint32_t length = data.block()->length();
    return data.offset() < length ? (length - data.offset()) / recordSize : 0;
}

// Reserves room for count records, but never for more than the bytes left
// after data can hold: a damaged count then fails at the bounds check of the
// first missing record instead of allocating for records that cannot exist.
template <class T>
void reserveRecords(std::vector<T>& records, uint32_t count, const DataPointer& data, uint32_t recordSize) {
    records.reserve(std::min(count, recordsThatFit(data, recordSize)));
}

// count 16-bit values from data on.
inline std::vector<uint16_t> readUInt16Array(DataPointer& data, uint32_t count) {
    std::vector<uint16_t> values;
    reserveRecords(values, count, data, 2);
    for (uint32_t i = 0; i < count; ++i) values.push_back(data.readUInt16());
    return values;
}

// The 16-bit value at data, or none where the block ends before it.
inline std::optional<uint16_t> peekUInt16(DataPointer data) {
    if (uint64_t(data.offset()) + 2 > data.block()->length()) return std::nullopt;
    return data.readUInt16();
}

// A 16-bit count followed by that many 16-bit values.
inline std::vector<uint16_t> readCountedUInt16Array(DataPointer& data) {
    uint16_t count = data.readUInt16();
    return readUInt16Array(data, count);
}

}  // namespace OpenType

#endif
