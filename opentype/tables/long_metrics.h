#ifndef OPENTYPE_TABLES_LONG_METRICS_H
#define OPENTYPE_TABLES_LONG_METRICS_H

#include <cstdint>
#include <vector>

#include "opentype/core/exception.h"
#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"

// 'hmtx' and 'vmtx' share one layout: a run of full entries (an advance and a
// side bearing), then a side bearing alone for each further glyph, which takes
// the advance of the last full entry.

namespace OpenType {

inline uint16_t advanceOf(const HorizontalMetric& metric) { return metric.advanceWidth; }
inline int16_t sideBearingOf(const HorizontalMetric& metric) { return metric.leftSideBearing; }
inline uint16_t advanceOf(const VerticalMetric& metric) { return metric.advanceHeight; }
inline int16_t sideBearingOf(const VerticalMetric& metric) { return metric.topSideBearing; }

// Reads fullCount full entries and side bearings up to glyphCount; direction
// ("horizontal", "vertical") names the metrics in the errors.
template <class Metric>
std::vector<Metric> readLongMetrics(DataPointer& data, uint16_t fullCount, uint16_t glyphCount, const char* direction) {
    if (fullCount == 0) throw Exception(util::shared_string("Invalid number of full ") + direction + " metrics: 0");
    if (glyphCount < fullCount) throw Exception(util::shared_string("More ") + direction + " metrics than glyphs");
    std::vector<Metric> metrics;
    metrics.reserve(glyphCount);
    uint16_t advance = 0;
    for (uint16_t i = 0; i < glyphCount; ++i) {
        if (i < fullCount) advance = data.readUInt16();
        int16_t sideBearing = data.readInt16();
        metrics.push_back(Metric{advance, sideBearing});
    }
    return metrics;
}

// The first entry of the final run of equal advances, plus one: the entries
// after it can share its advance. metrics must not be empty.
template <class Metric>
uint16_t shortestFullCount(const std::vector<Metric>& metrics) {
    size_t start = metrics.size() - 1;
    while (start > 0 && advanceOf(metrics[start - 1]) == advanceOf(metrics[start])) --start;
    return static_cast<uint16_t>(start + 1);
}

template <class Metric>
BlockPtr writeLongMetrics(const std::vector<Metric>& metrics, uint16_t fullCount) {
    auto block = util::make_counted<MemoryBlock>();
    block->reserve(uint32_t(fullCount) * 2 + uint32_t(metrics.size()) * 2);
    DataWriter out(block);
    for (size_t i = 0; i < metrics.size(); ++i) {
        if (i < fullCount) out.writeUInt16(advanceOf(metrics[i]));
        out.writeInt16(sideBearingOf(metrics[i]));
    }
    return block;
}

}  // namespace OpenType

#endif
