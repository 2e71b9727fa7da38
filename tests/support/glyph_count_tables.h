#ifndef TESTS_SUPPORT_GLYPH_COUNT_TABLES_H
#define TESTS_SUPPORT_GLYPH_COUNT_TABLES_H

#include <cstdint>
#include <vector>

#include "support/bytes.h"

// Fixture bytes of the tables sized by the glyph count.

namespace testing_support {

// 'vhea' with distinct line and caret values, so that a misplaced field shows;
// the extremes read 0x7777, which no recomputation gives.
inline Bytes vheaBytes(uint16_t numberOfVMetrics, uint32_t version = 0x00011000) {
    Bytes bytes;
    bytes.u32(version).i16(1024).i16(-1024).i16(7);  // ascent, descent, lineGap
    bytes.u16(0x7777).i16(0x7777).i16(0x7777).i16(0x7777);
    bytes.i16(0).i16(1).i16(2).i16(3).i16(4).i16(5).i16(6);  // caret rise, run, offset; reserved
    return bytes.i16(0).u16(numberOfVMetrics);
}

struct LongMetric {
    uint16_t advance;
    int16_t sideBearing;
};

// Full entries, then side bearings alone.
inline Bytes longMetricsBytes(const std::vector<LongMetric>& full, const std::vector<int16_t>& bearings) {
    Bytes bytes;
    for (const LongMetric& metric : full) bytes.u16(metric.advance).i16(metric.sideBearing);
    for (int16_t bearing : bearings) bytes.i16(bearing);
    return bytes;
}

struct WidthRecord {
    uint8_t pixelSize;
    uint8_t maxWidth;
    std::vector<uint8_t> widths;
};

// Version 0; each record padded to recordLength, or to 4 bytes when 0.
inline Bytes hdmxBytes(const std::vector<WidthRecord>& records, uint32_t recordLength = 0) {
    size_t glyphCount = records.empty() ? 0 : records.front().widths.size();
    if (recordLength == 0) recordLength = (2 + static_cast<uint32_t>(glyphCount) + 3) & ~3u;
    Bytes bytes;
    bytes.u16(0).u16(static_cast<uint32_t>(records.size())).u32(recordLength);
    for (const WidthRecord& record : records) {
        bytes.u8(record.pixelSize).u8(record.maxWidth);
        for (uint8_t width : record.widths) bytes.u8(width);
        bytes.zeros(recordLength - 2 - record.widths.size());
    }
    return bytes;
}

inline Bytes ltshBytes(const std::vector<uint8_t>& thresholds, uint16_t version = 0) {
    Bytes bytes;
    bytes.u16(version).u16(static_cast<uint32_t>(thresholds.size()));
    for (uint8_t threshold : thresholds) bytes.u8(threshold);
    return bytes;
}

// Version 1.0 laid out as fontTools lays it out: header, offsets (byte
// positions, halved when short), shared tuples (one coordinate per axis
// each; one axis without them), data.
inline Bytes gvarBytes(const std::vector<uint32_t>& offsets, const Bytes& data, bool longOffsets,
                       const std::vector<std::vector<int16_t>>& sharedTuples, uint32_t version = 0x00010000) {
    uint32_t offsetsLength = static_cast<uint32_t>(offsets.size()) * (longOffsets ? 4 : 2);
    uint32_t sharedTuplesOffset = 20 + offsetsLength;
    auto axisCount = static_cast<uint32_t>(sharedTuples.empty() ? 1 : sharedTuples.front().size());
    auto tupleCount = static_cast<uint32_t>(sharedTuples.size());
    Bytes bytes;
    bytes.u32(version).u16(axisCount).u16(tupleCount).u32(sharedTuplesOffset);
    bytes.u16(static_cast<uint32_t>(offsets.size() - 1))
        .u16(longOffsets ? 1 : 0)
        .u32(sharedTuplesOffset + 2 * axisCount * tupleCount);
    for (uint32_t offset : offsets) longOffsets ? bytes.u32(offset) : bytes.u16(offset / 2);
    for (const std::vector<int16_t>& tuple : sharedTuples)
        for (int16_t coordinate : tuple) bytes.i16(coordinate);
    return bytes.append(data);
}

// The same for one axis, its shared tuples peaking at 1, then each a unit
// lower.
inline Bytes gvarBytes(const std::vector<uint32_t>& offsets, const Bytes& data, bool longOffsets,
                       uint16_t sharedTupleCount = 1, uint32_t version = 0x00010000) {
    std::vector<std::vector<int16_t>> sharedTuples;
    for (uint16_t i = 0; i < sharedTupleCount; ++i) sharedTuples.push_back({int16_t(0x4000 - i)});
    return gvarBytes(offsets, data, longOffsets, sharedTuples, version);
}

// 'HVAR' or 'VVAR' (which has one more offset, left 0): the header, a stand-in
// for the item variation store and, when given, the advance mapping after it.
inline Bytes metricsVariationsBytes(bool vertical, const Bytes& mapping, uint32_t version = 0x00010000) {
    uint32_t headerLength = vertical ? 24 : 20;
    const Bytes store = Bytes().u16(1).u32(0).u16(0);
    Bytes bytes;
    bytes.u32(version).u32(headerLength).u32(mapping.size() == 0 ? 0 : headerLength + uint32_t(store.size()));
    bytes.zeros(headerLength - 12);
    return bytes.append(store).append(mapping);
}

struct Strike {
    uint16_t ppem;
    std::vector<Bytes> glyphs;  // each glyph's data record; empty for none
};

// Version 1, flags 1; the glyph records follow each strike's offsets.
inline Bytes sbixBytes(const std::vector<Strike>& strikes) {
    Bytes bytes;
    bytes.u16(1).u16(1).u32(static_cast<uint32_t>(strikes.size()));
    uint32_t strikeOffset = 8 + 4 * static_cast<uint32_t>(strikes.size());
    std::vector<Bytes> bodies;
    for (const Strike& strike : strikes) {
        Bytes body;
        body.u16(strike.ppem).u16(72);
        uint32_t offset = 4 + 4 * static_cast<uint32_t>(strike.glyphs.size() + 1);
        for (const Bytes& glyph : strike.glyphs) {
            body.u32(offset);
            offset += static_cast<uint32_t>(glyph.size());
        }
        body.u32(offset);
        for (const Bytes& glyph : strike.glyphs) body.append(glyph);
        bytes.u32(strikeOffset);
        strikeOffset += static_cast<uint32_t>(body.size());
        bodies.push_back(body);
    }
    for (const Bytes& body : bodies) bytes.append(body);
    return bytes;
}

}  // namespace testing_support

#endif
