/*
 * Writes and reads the glyph variation data of one glyph, a block of tuple headers followed by
 * serialised point numbers and packed deltas. Encoding collects the regions in which points move,
 * lays the deltas out as one dense row per region, writes the headers, then the rows, and goes
 * back to fill in each tuple's size. Decoding moves one cursor through the headers and another
 * through the serialised data, enters each tuple's region in the shared region list and spreads
 * the deltas over the points kept. Both directions depend on x deltas standing before y deltas and
 * on headers and data following the same order.
 */
#include "opentype/variations/tuple_variations.h"

#include <algorithm>

#include "opentype/core/exception.h"

namespace OpenType {

namespace {

// tupleVariationCount: the count and whether point numbers for all tuples
// lead the serialised data.
constexpr uint16_t sharedPointNumbers = 0x8000;
// The encoder also takes this as its limit: at most 4095 regions for one glyph.
constexpr uint16_t tupleCountMask = 0x0FFF;
// tupleIndex flags.
constexpr uint16_t embeddedPeakTuple = 0x8000;
constexpr uint16_t intermediateRegion = 0x4000;
// Packed deltas: a control byte per run of at most 64.
constexpr uint8_t deltasAreZero = 0x80;
// Set together with deltasAreZero it means 32-bit deltas to the reader; the writer sets at most
// one of the two.
constexpr uint8_t deltasAreWords = 0x40;
// The control byte keeps the run length less one in six bits, so 64 is stored as 63.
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

// High byte first. Bits above the lowest 16 are dropped, so a negative delta comes out in two's
// complement.
void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// A run of zeros, of byte deltas (none zero) or of word deltas.
void writePackedDeltas(std::vector<uint8_t>& out, const int32_t* deltas, size_t count) {
    // Each round starts a run at i and takes at least that delta, so the length less one cannot
    // wrap. Deltas 0, 0, 5, -3, 300 become 81, then 01 05 FD, then 40 01 2C in hexadecimal.
    for (size_t i = 0; i < count;) {
        size_t end = i;
        auto sameKind = [&](int32_t delta) {
            // A zero ends a byte or word run, and a delta that fits a byte ends a word run, even
            // where going on would take fewer bytes.
            if (deltas[i] == 0) return delta == 0;
            return delta != 0 && fitsByte(delta) == fitsByte(deltas[i]);
        };
        while (end < count && end - i < maxRun && sameKind(deltas[end])) ++end;
        auto runLength = static_cast<uint8_t>(end - i - 1);
        if (deltas[i] == 0) {
            out.push_back(deltasAreZero | runLength);
        } else if (fitsByte(deltas[i])) {
            out.push_back(runLength);
            for (size_t k = i; k < end; ++k) out.push_back(static_cast<uint8_t>(deltas[k]));
        } else {
            out.push_back(deltasAreWords | runLength);
            for (size_t k = i; k < end; ++k) put16(out, static_cast<uint16_t>(deltas[k]));
        }
        i = end;
    }
}

// Each region's deltas of every point, x then y: one row per region of
// regions (sorted).
std::vector<int32_t> deltaRows(const std::vector<uint32_t>& regions, const std::vector<VariationVector>& points) {
    size_t count = points.size();
    // A row holds count x deltas, then count y deltas. With 3 points, y of point 1 in the second
    // region is at 1 * 6 + 3 + 1 = 10. Entries no point sets stay 0.
    std::vector<int32_t> rows(regions.size() * 2 * count, 0);
    auto fill = [&](const VariationDeltas& deltas, size_t column) {
        for (const auto& [region, delta] : deltas.entries()) {
            // Words are the widest form writePackedDeltas has; its cast would silently cut a
            // larger delta.
            if (delta < INT16_MIN || delta > INT16_MAX)
                throw Exception("Glyph variation delta " + util::shared_string(delta) + " beyond 16 bits");
            // The search finds the region itself, since the caller gathered regions from these
            // same points.
            size_t row = size_t(std::lower_bound(regions.begin(), regions.end(), region) - regions.begin());
            rows[row * 2 * count + column] = delta;
        }
    };
    for (size_t point = 0; point < count; ++point) {
        fill(points[point].x, point);
        fill(points[point].y, count + point);
    }
    return rows;
}

// Whether a region needs its start and end written: some axis does not span
// from 0 to its peak.
bool isIntermediate(const Region& region) {
    // An axis from 0 to 8192 with its peak at 8192 needs only the peak; with its end at 16384 the
    // end would be lost. All-zero axes need nothing more.
    for (const AxisSpan& span : region)
        if (span.start != std::min<int16_t>(span.peak, 0) || span.end != std::max<int16_t>(span.peak, 0)) return true;
    return false;
}

// The points named, or none for every point.
std::vector<uint32_t> readPointNumbers(DataPointer& data, uint32_t pointCount) {
    // Bytes 81 05 in hexadecimal give 1 << 8 | 5 = 261 points.
    uint32_t count = data.readUInt8();
    if ((count & twoByteCount) != 0) count = (count & runCountMask) << 8 | data.readUInt8();
    std::vector<uint32_t> points;
    uint32_t point = 0;
    while (points.size() < count) {
        uint8_t control = data.readUInt8();
        uint32_t run = (control & runCountMask) + 1u;
        // The second condition cuts a run that states more numbers than the count leaves.
        for (uint32_t i = 0; i < run && points.size() < count; ++i) {
            // The sum carries on from run to run. Differences are unsigned, so the numbers never
            // fall, which the binary search in spread needs; a difference of 0 names the same
            // point again.
            point += (control & pointsAreWords) != 0 ? data.readUInt16() : data.readUInt8();
            if (point >= pointCount)
                throw Exception("Glyph variation names point " + util::decimal(point) + " of " +
                                util::decimal(pointCount));
            points.push_back(point);
        }
    }
    return points;
}

// The deltas from the one numbered keepFrom on; runs before it are stepped
// over whole.
std::vector<int32_t> readPackedDeltas(DataPointer& data, size_t count, size_t keepFrom) {
    std::vector<int32_t> deltas;
    // The min keeps the subtraction from wrapping when keepFrom lies beyond count.
    deltas.reserve(count - std::min(count, keepFrom));
    for (size_t read = 0; read < count;) {
        uint8_t control = data.readUInt8();
        size_t run = std::min<size_t>((control & deltaRunCountMask) + 1u, count - read);
        bool zeros = (control & deltasAreZero) != 0 && (control & deltasAreWords) == 0;
        // Bytes per delta: control 81 is two zeros without data, 01 two bytes, 41 two words and C1
        // two 32-bit values, in hexadecimal.
        uint32_t size = zeros ? 0 : (control & deltasAreZero) != 0 ? 4 : (control & deltasAreWords) != 0 ? 2 : 1;
        // With keepFrom 10 and 4 deltas read, a run of 6 is stepped over; a run of 7 is decoded
        // below and only its last delta kept. The cursor has to pass the unwanted bytes either
        // way.
        if (read + run <= keepFrom) {
            data.readBytes(static_cast<uint32_t>(run * size));
            read += run;
            continue;
        }
        for (size_t i = 0; i < run; ++i, ++read) {
            int32_t delta = size == 4   ? data.readInt32()
                            : size == 2 ? data.readInt16()
                            : size == 1 ? data.readInt8()
                                        : 0;
            if (read >= keepFrom) deltas.push_back(delta);
        }
    }
    return deltas;
}

std::vector<int16_t> readCoordinates(DataPointer& data, uint16_t axisCount) {
    std::vector<int16_t> coordinates(axisCount);
    for (int16_t& coordinate : coordinates) coordinate = data.readInt16();
    return coordinates;
}

// Moves header past whichever coordinates the flags announce, so that it ends at the next tuple's
// header. An embedded peak is read first, then the starts of all axes, then the ends.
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
    // Going through makeRegion gives a region the same form whatever table it came from, so the
    // region list finds it again.
    return makeRegion(std::move(spans));
}

// Index 0 of the result's arrays is point first. An empty points list means every point, so count
// is then pointCount.
TupleVariation spread(uint32_t region, const std::vector<uint32_t>& points, uint32_t pointCount, uint32_t first,
                      DataPointer& data) {
    TupleVariation tuple;
    tuple.region = region;
    tuple.first = first;
    size_t count = points.empty() ? pointCount : points.size();
    // Point numbers rise: those from first on end the list.
    size_t keepFrom =
        points.empty() ? first : size_t(std::lower_bound(points.begin(), points.end(), first) - points.begin());
    // The y deltas begin where the x deltas stop, so x must be read first and to its full count
    // even if few are kept.
    std::vector<int32_t> x = readPackedDeltas(data, count, keepFrom);
    std::vector<int32_t> y = readPackedDeltas(data, count, keepFrom);
    if (points.empty()) {
        tuple.x = std::move(x);
        tuple.y = std::move(y);
        tuple.named.assign(pointCount - first, true);
        return tuple;
    }
    // Points 2, 5, 9 of 12 with first 4 give keepFrom 1 and arrays of 8: point 5 takes x[0] at
    // index 1, point 9 takes x[1] at index 5.
    tuple.x.assign(pointCount - first, 0);
    tuple.y.assign(pointCount - first, 0);
    tuple.named.assign(pointCount - first, false);
    for (size_t i = keepFrom; i < points.size(); ++i) {
        uint32_t point = points[i] - first;
        // Adding rather than setting lets a point named twice receive both deltas.
        tuple.x[point] += x[i - keepFrom];
        tuple.y[point] += y[i - keepFrom];
        tuple.named[point] = true;
    }
    return tuple;
}

}  // namespace

std::vector<TupleVariation> decodeGlyphVariations(DataPointer data, uint32_t pointCount,
                                                  const std::vector<std::vector<int16_t>>& sharedTuples,
                                                  uint16_t axisCount, RegionList& regions, uint32_t first) {
    std::vector<TupleVariation> tuples;
    // A glyph that does not vary has no bytes at all, which is also what the encoder returns for
    // it.
    if (data.atEnd()) return tuples;
    DataPointer header = data;
    uint16_t tupleCount = header.readUInt16();
    // The offset counts from the start of the block, not from the header cursor.
    DataPointer serialised = data + header.readUInt16();
    std::vector<uint32_t> shared;
    // Reading the shared numbers also leaves serialised at the first tuple's data. Without the
    // flag the list stays empty and stands for every point.
    if ((tupleCount & sharedPointNumbers) != 0) shared = readPointNumbers(serialised, pointCount);
    for (uint16_t i = 0; i < (tupleCount & tupleCountMask); ++i) {
        uint16_t size = header.readUInt16();
        uint16_t tupleIndex = header.readUInt16();
        Region region = tupleRegion(header, tupleIndex, sharedTuples, axisCount);
        // The tuple is read through a copy; serialised itself moves by the stated size, so the
        // next tuple starts in the right place however much was read here.
        DataPointer tupleData = serialised;
        std::vector<uint32_t> points =
            (tupleIndex & privatePointNumbers) != 0 ? readPointNumbers(tupleData, pointCount) : shared;
        tuples.push_back(spread(regions.id(region), points, pointCount, first, tupleData));
        serialised.advance(size);
    }
    return tuples;
}

BlockPtr encodeGlyphVariations(const std::vector<VariationVector>& points, const RegionList& regions) {
    std::vector<uint32_t> moving;
    moving.reserve(8);
    for (const VariationVector& point : points) {
        for (const auto& entry : point.x.entries()) moving.push_back(entry.first);
        for (const auto& entry : point.y.entries()) moving.push_back(entry.first);
    }
    // Sorted and without duplicates, the list serves the binary search in deltaRows and fixes one
    // order for headers and rows.
    std::sort(moving.begin(), moving.end());
    moving.erase(std::unique(moving.begin(), moving.end()), moving.end());
    if (moving.empty()) return util::make_counted<MemoryBlock>();
    if (moving.size() > tupleCountMask)
        throw Exception("Glyph varies in " + util::shared_string(uint32_t(moving.size())) + " regions, more than " +
                        util::shared_string(uint32_t(tupleCountMask)));

    std::vector<int32_t> rows = deltaRows(moving, points);
    size_t count = points.size();
    // The headers first, each tuple's size filled in once its data is written.
    size_t headersSize = 0;
    // Size and tupleIndex take 4 bytes, then each axis 2, or 6 with start and end: for two axes 8
    // or 16 bytes.
    for (uint32_t id : moving)
        headersSize += 4 + 2 * regions.region(id).size() * (isIntermediate(regions.region(id)) ? 3 : 1);
    std::vector<uint8_t> bytes;
    // At most a control byte per run and two bytes per delta.
    bytes.reserve(4 + headersSize + 2 + moving.size() * 2 * (3 * count + 1));
    put16(bytes, static_cast<uint32_t>(sharedPointNumbers | moving.size()));
    put16(bytes, static_cast<uint32_t>(4 + headersSize));
    std::vector<size_t> sizeFields;
    for (uint32_t id : moving) {
        const Region& region = regions.region(id);
        bool intermediate = isIntermediate(region);
        // Positions are kept instead of pointers, which would not survive the vector growing.
        sizeFields.push_back(bytes.size());
        put16(bytes, 0);
        // The peak is written in every header, so no shared tuples are needed and the index bits
        // stay 0.
        put16(bytes, intermediate ? embeddedPeakTuple | intermediateRegion : embeddedPeakTuple);
        for (const AxisSpan& span : region) put16(bytes, static_cast<uint16_t>(span.peak));
        if (intermediate) {
            for (const AxisSpan& span : region) put16(bytes, static_cast<uint16_t>(span.start));
            for (const AxisSpan& span : region) put16(bytes, static_cast<uint16_t>(span.end));
        }
    }
    // One shared list for all tuples, naming every point. It comes before the first tuple's data
    // and counts in no tuple's size.
    bytes.push_back(allPoints);
    for (size_t i = 0; i < moving.size(); ++i) {
        size_t start = bytes.size();
        writePackedDeltas(bytes, rows.data() + i * 2 * count, count);
        writePackedDeltas(bytes, rows.data() + i * 2 * count + count, count);
        size_t size = bytes.size() - start;
        bytes[sizeFields[i]] = static_cast<uint8_t>(size >> 8);
        bytes[sizeFields[i] + 1] = static_cast<uint8_t>(size);
    }
    // Short 'gvar' offsets count in 2-byte units.
    if (bytes.size() % 2 != 0) bytes.push_back(0);
    return util::make_counted<MemoryBlock>(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace OpenType
