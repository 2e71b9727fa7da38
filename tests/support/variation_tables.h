#ifndef TESTS_SUPPORT_VARIATION_TABLES_H
#define TESTS_SUPPORT_VARIATION_TABLES_H

#include <cstdint>
#include <vector>

#include "support/bytes.h"

// Fixture bytes of variation structures: item variation stores and the
// tables that hold one, glyph variation data.

namespace testing_support {

struct Span {
    int16_t start;
    int16_t peak;
    int16_t end;
};

struct ItemData {
    std::vector<uint16_t> regionIndexes;
    // The first wordCount deltas of each row are 16-bit, the others 8-bit.
    uint16_t wordCount;
    std::vector<std::vector<int32_t>> rows;
};

// Format 1: the offsets, the region list (one span per axis a region), then
// each item variation data.
inline Bytes itemVariationStoreBytes(const std::vector<std::vector<Span>>& regions, const std::vector<ItemData>& data) {
    uint16_t axisCount = regions.empty() ? 0 : static_cast<uint16_t>(regions.front().size());
    Bytes regionList;
    regionList.u16(axisCount).u16(static_cast<uint32_t>(regions.size()));
    for (const auto& region : regions)
        for (const Span& span : region) regionList.i16(span.start).i16(span.peak).i16(span.end);
    std::vector<Bytes> items;
    for (const ItemData& item : data) {
        Bytes bytes;
        bytes.u16(static_cast<uint32_t>(item.rows.size())).u16(item.wordCount);
        bytes.u16(static_cast<uint32_t>(item.regionIndexes.size()));
        for (uint16_t index : item.regionIndexes) bytes.u16(index);
        for (const auto& row : item.rows)
            for (size_t i = 0; i < row.size(); ++i) i < item.wordCount ? bytes.i16(row[i]) : bytes.u8(uint8_t(row[i]));
        items.push_back(bytes);
    }
    uint32_t offset = 8 + 4 * static_cast<uint32_t>(items.size());
    Bytes store;
    store.u16(1).u32(offset).u16(static_cast<uint32_t>(items.size()));
    offset += static_cast<uint32_t>(regionList.size());
    for (const Bytes& item : items) {
        store.u32(offset);
        offset += static_cast<uint32_t>(item.size());
    }
    store.append(regionList);
    for (const Bytes& item : items) store.append(item);
    return store;
}

// 'HVAR': the header, the store and, when given, the advance mapping.
inline Bytes hvarBytes(const Bytes& store, const Bytes& mapping) {
    uint32_t mappingOffset = mapping.size() == 0 ? 0 : 20 + static_cast<uint32_t>(store.size());
    return Bytes().u32(0x00010000).u32(20).u32(mappingOffset).u32(0).u32(0).append(store).append(mapping);
}

// A delta-set index map of format 0 in two-byte entries, 8 bits of inner
// index: outer << 16 | inner for each glyph.
inline Bytes deltaSetIndexMapBytes(const std::vector<uint32_t>& entries) {
    Bytes map;
    map.u8(0).u8(0x17).u16(static_cast<uint32_t>(entries.size()));
    for (uint32_t entry : entries) map.u8(entry >> 16).u8(entry & 0xFF);
    return map;
}

}  // namespace testing_support

#endif
