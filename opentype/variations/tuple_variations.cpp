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
// Point numbers: a count of 0 stands for every point; a count of 128 or
// more takes two bytes. Runs of at most 128 numbers, each the difference from
// the one before, in bytes or words.
constexpr uint8_t allPoints = 0;
constexpr uint8_t twoByteCount = 0x80;
constexpr uint8_t pointsAreWords = 0x80;
constexpr uint8_t runCountMask = 0x7F;
// tupleIndex: the shared tuple's index and whether the tuple names its own
// points.
constexpr uint16_t tupleIndexMask = 0x0FFF;
constexpr uint16_t privatePointNumbers = 0x2000;
constexpr uint8_t deltaRunCountMask = 0x3F;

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

// The points named, or none for every point.
std::vector<uint32_t> readPointNumbers(DataPointer& data, uint32_t pointCount) {
    uint32_t count = data.readUInt8();
    if ((count & twoByteCount) != 0) count = (count & runCountMask) << 8 | data.readUInt8();
    std::vector<uint32_t> points;
    uint32_t point = 0;
    while (points.size() < count) {
        uint8_t control = data.readUInt8();
        uint32_t run = (control & runCountMask) + 1u;
        for (uint32_t i = 0; i < run && points.size() < count; ++i) {
            point += (control & pointsAreWords) != 0 ? data.readUInt16() : data.readUInt8();
            if (point >= pointCount)
                throw Exception("Glyph variation names point " + util::decimal(point) + " of " +
                                util::decimal(pointCount));
            points.push_back(point);
        }
    }
    return points;
}

std::vector<int32_t> readPackedDeltas(DataPointer& data, size_t count) {
    std::vector<int32_t> deltas;
    deltas.reserve(count);
    while (deltas.size() < count) {
        uint8_t control = data.readUInt8();
        size_t run = (control & deltaRunCountMask) + 1u;
        for (size_t i = 0; i < run && deltas.size() < count; ++i) {
            if ((control & deltasAreZero) != 0 && (control & deltasAreWords) != 0) {
                deltas.push_back(data.readInt32());
            } else if ((control & deltasAreZero) != 0) {
                deltas.push_back(0);
            } else if ((control & deltasAreWords) != 0) {
                deltas.push_back(data.readInt16());
            } else {
                deltas.push_back(data.readInt8());
            }
        }
    }
    return deltas;
}

std::vector<int16_t> readCoordinates(DataPointer& data, uint16_t axisCount) {
    std::vector<int16_t> coordinates(axisCount);
    for (int16_t& coordinate : coordinates) coordinate = data.readInt16();
    return coordinates;
}

Region tupleRegion(DataPointer& header, uint16_t tupleIndex, const std::vector<std::vector<int16_t>>& sharedTuples,
                   uint16_t axisCount) {
    std::vector<int16_t> peaks;
    if ((tupleIndex & embeddedPeakTuple) != 0) {
        peaks = readCoordinates(header, axisCount);
    } else {
        uint16_t index = tupleIndex & tupleIndexMask;
        if (index >= sharedTuples.size())
            throw Exception("Glyph variation refers to shared tuple " + util::decimal(index) + " of " +
                            util::decimal(uint32_t(sharedTuples.size())));
        peaks = sharedTuples[index];
    }
    if ((tupleIndex & intermediateRegion) == 0) return peakRegion(peaks);
    std::vector<int16_t> starts = readCoordinates(header, axisCount);
    std::vector<int16_t> ends = readCoordinates(header, axisCount);
    std::vector<AxisSpan> spans;
    for (uint16_t axis = 0; axis < axisCount; ++axis) spans.push_back({starts[axis], peaks[axis], ends[axis]});
    return makeRegion(std::move(spans));
}

TupleVariation spread(uint32_t region, const std::vector<uint32_t>& points, uint32_t pointCount, DataPointer& data) {
    TupleVariation tuple;
    tuple.region = region;
    size_t count = points.empty() ? pointCount : points.size();
    std::vector<int32_t> x = readPackedDeltas(data, count);
    std::vector<int32_t> y = readPackedDeltas(data, count);
    if (points.empty()) {
        tuple.x = std::move(x);
        tuple.y = std::move(y);
        tuple.named.assign(pointCount, true);
        return tuple;
    }
    tuple.x.assign(pointCount, 0);
    tuple.y.assign(pointCount, 0);
    tuple.named.assign(pointCount, false);
    for (size_t i = 0; i < points.size(); ++i) {
        tuple.x[points[i]] += x[i];
        tuple.y[points[i]] += y[i];
        tuple.named[points[i]] = true;
    }
    return tuple;
}

}  // namespace

std::vector<TupleVariation> decodeGlyphVariations(DataPointer data, uint32_t pointCount,
                                                  const std::vector<std::vector<int16_t>>& sharedTuples,
                                                  uint16_t axisCount, RegionList& regions) {
    std::vector<TupleVariation> tuples;
    if (data.atEnd()) return tuples;
    DataPointer header = data;
    uint16_t tupleCount = header.readUInt16();
    DataPointer serialised = data + header.readUInt16();
    std::vector<uint32_t> shared;
    if ((tupleCount & sharedPointNumbers) != 0) shared = readPointNumbers(serialised, pointCount);
    for (uint16_t i = 0; i < (tupleCount & tupleCountMask); ++i) {
        uint16_t size = header.readUInt16();
        uint16_t tupleIndex = header.readUInt16();
        Region region = tupleRegion(header, tupleIndex, sharedTuples, axisCount);
        DataPointer tupleData = serialised;
        std::vector<uint32_t> points =
            (tupleIndex & privatePointNumbers) != 0 ? readPointNumbers(tupleData, pointCount) : shared;
        tuples.push_back(spread(regions.id(region), points, pointCount, tupleData));
        serialised.advance(size);
    }
    return tuples;
}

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
