#include "opentype/variations/tuple_variations.h"

#include <algorithm>
#include <set>

#include "opentype/core/exception.h"

namespace OpenType {

namespace {

// tupleVariationCount: the count and whether point numbers for all tuples
// lead the serialised data.
constexpr uint16_t sharedPointNumbers = 0x8000;
constexpr uint16_t tupleCountMask = 0x0FFF;
// tupleIndex flags.
constexpr uint16_t embeddedPeakTuple = 0x8000;
constexpr uint16_t intermediateRegion = 0x4000;
// Packed deltas: a control byte per run of at most 64.
constexpr uint8_t deltasAreZero = 0x80;
constexpr uint8_t deltasAreWords = 0x40;
constexpr size_t maxRun = 64;
// Point numbers: a count of 0 stands for every point.
constexpr uint8_t allPoints = 0;

bool fitsByte(int32_t delta) { return delta >= INT8_MIN && delta <= INT8_MAX; }

// A run of zeros, of byte deltas (none zero) or of word deltas.
void writePackedDeltas(DataWriter& out, const std::vector<int32_t>& deltas) {
    for (size_t i = 0; i < deltas.size();) {
        size_t end = i;
        auto sameKind = [&](int32_t delta) {
            if (deltas[i] == 0) return delta == 0;
            return delta != 0 && fitsByte(delta) == fitsByte(deltas[i]);
        };
        while (end < deltas.size() && end - i < maxRun && sameKind(deltas[end])) ++end;
        auto count = static_cast<uint8_t>(end - i - 1);
        if (deltas[i] == 0) {
            out.writeUInt8(deltasAreZero | count);
        } else if (fitsByte(deltas[i])) {
            out.writeUInt8(count);
            for (size_t k = i; k < end; ++k) out.writeInt8(static_cast<int8_t>(deltas[k]));
        } else {
            out.writeUInt8(deltasAreWords | count);
            for (size_t k = i; k < end; ++k) out.writeInt16(static_cast<int16_t>(deltas[k]));
        }
        i = end;
    }
}

std::vector<int32_t> deltasIn(uint32_t region, const std::vector<VariationVector>& points, bool x) {
    std::vector<int32_t> deltas;
    deltas.reserve(points.size());
    for (const VariationVector& point : points) {
        int32_t delta = (x ? point.x : point.y).at(region);
        if (delta < INT16_MIN || delta > INT16_MAX)
            throw Exception("Glyph variation delta " + util::shared_string(delta) + " beyond 16 bits");
        deltas.push_back(delta);
    }
    return deltas;
}

// Whether a region needs its start and end written: some axis does not span
// from 0 to its peak.
bool isIntermediate(const Region& region) {
    for (const AxisSpan& span : region)
        if (span.start != std::min<int16_t>(span.peak, 0) || span.end != std::max<int16_t>(span.peak, 0)) return true;
    return false;
}

}  // namespace

BlockPtr encodeGlyphVariations(const std::vector<VariationVector>& points, const RegionList& regions) {
    std::set<uint32_t> moving;
    for (const VariationVector& point : points) {
        for (const auto& entry : point.x.entries()) moving.insert(entry.first);
        for (const auto& entry : point.y.entries()) moving.insert(entry.first);
    }
    auto block = util::make_counted<MemoryBlock>();
    if (moving.empty()) return block;
    if (moving.size() > tupleCountMask)
        throw Exception("Glyph varies in " + util::shared_string(uint32_t(moving.size())) + " regions, more than " +
                        util::shared_string(uint32_t(tupleCountMask)));

    auto data = util::make_counted<MemoryBlock>();
    DataWriter serialised(data);
    serialised.writeUInt8(allPoints);
    auto headers = util::make_counted<MemoryBlock>();
    DataWriter header(headers);
    for (uint32_t id : moving) {
        uint32_t start = serialised.offset();
        writePackedDeltas(serialised, deltasIn(id, points, true));
        writePackedDeltas(serialised, deltasIn(id, points, false));
        const Region& region = regions.region(id);
        bool intermediate = isIntermediate(region);
        header.writeUInt16(static_cast<uint16_t>(serialised.offset() - start));
        header.writeUInt16(intermediate ? embeddedPeakTuple | intermediateRegion : embeddedPeakTuple);
        for (const AxisSpan& span : region) header.writeInt16(span.peak);
        if (intermediate) {
            for (const AxisSpan& span : region) header.writeInt16(span.start);
            for (const AxisSpan& span : region) header.writeInt16(span.end);
        }
    }
    DataWriter out(block);
    out.writeUInt16(static_cast<uint16_t>(sharedPointNumbers | moving.size()));
    out.writeUInt16(static_cast<uint16_t>(4 + headers->length()));
    out.writeBlock(headers);
    out.writeBlock(data);
    // Short 'gvar' offsets count in 2-byte units.
    if (out.offset() % 2 != 0) out.writeUInt8(0);
    return block;
}

}  // namespace OpenType
