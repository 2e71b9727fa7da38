#include "opentype/glyf/point_data.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "opentype/core/exception.h"

namespace OpenType {

namespace {

// Simple glyph point flags.
constexpr uint8_t ON_CURVE = 0x01;
constexpr uint8_t REPEAT = 0x08;

// How one coordinate is coded: its flag bits and its field in the point.
struct Axis {
    int16_t GlyphPoint::*coordinate;
    // One unsigned byte of magnitude follows.
    uint8_t shortBit;
    // With shortBit: the byte is added. Without: the value repeats.
    uint8_t sameOrPositiveBit;
};

constexpr Axis xAxis{&GlyphPoint::x, 0x02, 0x10};
constexpr Axis yAxis{&GlyphPoint::y, 0x04, 0x20};

// How many coordinate bytes a flag calls for on the axis.
uint32_t coordinateSize(uint8_t flag, const Axis& axis) {
    return flag & axis.shortBit ? 1 : flag & axis.sameOrPositiveBit ? 0 : 2;
}

// Coordinate bytes read with a check of every read, failing at the first
// byte beyond the data.
struct CheckedBytes {
    DataPointer* data;
    uint8_t byte() { return data->readUInt8(); }
    int16_t word() { return data->readInt16(); }
};

// Coordinate bytes known to lie within the data.
struct UncheckedBytes {
    const uint8_t* next;
    uint8_t byte() { return *next++; }
    int16_t word() {
        int16_t value = static_cast<int16_t>(next[0] << 8 | next[1]);
        next += 2;
        return value;
    }
};

// Returns read(bytes), which reads from the data and returns bytes as it
// leaves them. When the data holds at least most more bytes, none of the
// reads can fail and they go unchecked; otherwise each is checked and the
// first beyond the data fails, as a byte-by-byte read would.
//
// The readers take their bytes, and whatever they change, as values held in
// locals to the end: their stores of bytes could otherwise alias them and
// reload them at every point.
template <class Read>
void readBytes(DataPointer& data, uint32_t most, Read&& read) {
    if (data.block()->length() - data.offset() >= most) {
        const uint8_t* begin = data.block()->data() + data.offset();
        UncheckedBytes end = read(UncheckedBytes{begin});
        data.advance(static_cast<uint32_t>(end.next - begin));
    } else {
        read(CheckedBytes{&data});
    }
}

// The most points one flag record covers: the flag and 255 repeats.
constexpr uint32_t longestFlagRun = 256;
// The flag bits the encoder sets.
constexpr uint8_t encodedFlagBits = 0x3F;

template <class Bytes>
Bytes readFlagRecords(Bytes bytes, uint32_t numPoints, uint8_t* flags, PointFlags& result) {
    bool asEncoded = true;
    // The flag before, or none when it ended a longest run: the encoder
    // starts a new run of an equal flag only then.
    constexpr uint8_t none = 0xFF;
    uint8_t previous = none;
    for (uint32_t filled = 0; filled < numPoints;) {
        uint8_t flag = bytes.byte();
        uint32_t count = 1;
        if (flag & REPEAT) {
            count += bytes.byte();
            if (count > numPoints - filled) throw Exception("Number of point flags is invalid");
            std::memset(flags + filled, flag, count);
            // The encoder repeats a flag only in a run of two or more.
            asEncoded &= count > 1;
        } else {
            flags[filled] = flag;
        }
        filled += count;
        // A flag with a bit the encoder does not set is never equal to none.
        uint8_t plain = flag & ~REPEAT;
        asEncoded &= ((flag & ~encodedFlagBits) == 0) & (plain != previous);
        previous = count == longestFlagRun ? none : plain;
    }
    result.asEncoded = asEncoded;
    return bytes;
}

// Counted over the expanded flags, a loop the compiler can vectorise.
void countCoordinateBytes(PointFlags& flags, uint32_t numPoints) {
    uint32_t xSize = 0;
    uint32_t ySize = 0;
    for (uint32_t i = 0; i < numPoints; ++i) {
        xSize += coordinateSize(flags.flags[i], xAxis);
        ySize += coordinateSize(flags.flags[i], yAxis);
    }
    flags.xSize = xSize;
    flags.ySize = ySize;
}

// Reads the flags of numPoints points. Each record takes at most two bytes.
PointFlags readFlags(DataPointer& data, uint32_t numPoints) {
    // Kept from glyph to glyph: decoding a font would otherwise allocate it
    // for every glyph (1.2% of a run's instructions on DejaVu Sans).
    static thread_local std::vector<uint8_t> buffer;
    buffer.resize(numPoints);
    uint8_t* flags = buffer.data();
    PointFlags result{flags, 0, 0, true};
    readBytes(data, 2 * numPoints, [&](auto bytes) { return readFlagRecords(bytes, numPoints, flags, result); });
    countCoordinateBytes(result, numPoints);
    return result;
}

// Reads one axis's coordinates and calls visit(point, flag, value) with each
// point's number, flag and coordinate. The coordinate runs on in 32 bits:
// taken to 16 bits, it wraps as TrueType coordinates do. Clears asEncoded
// when the encoder would write a delta in another form: a zero byte, or a
// word that fits a byte.
template <class Bytes, class Visit>
Bytes readAxis(Bytes bytes, const uint8_t* flags, uint32_t numPoints, const Axis axis, Visit& visit, bool& asEncoded) {
    Visit local = visit;
    bool encoded = true;
    int32_t value = 0;
    for (uint32_t point = 0; point < numPoints; ++point) {
        uint8_t flag = flags[point];
        if (flag & axis.shortBit) {
            uint8_t magnitude = bytes.byte();
            value += flag & axis.sameOrPositiveBit ? magnitude : -int32_t(magnitude);
            encoded &= magnitude != 0;
        } else if (!(flag & axis.sameOrPositiveBit)) {
            int16_t word = bytes.word();
            value += word;
            encoded &= word <= -256 || word >= 256;
        }
        local(point, flag, value);
    }
    visit = local;
    asEncoded = encoded;
    return bytes;
}

// The axis's coordinates of the points, in size bytes.
template <class Visit>
void readCoordinates(DataPointer& data, const uint8_t* flags, uint32_t numPoints, const Axis& axis, uint32_t size,
                     Visit& visit, bool& asEncoded) {
    readBytes(data, size, [&](auto bytes) { return readAxis(bytes, flags, numPoints, axis, visit, asEncoded); });
}

// Stores each coordinate in its point.
struct CoordinateStore {
    GlyphPoint* points;
    int16_t GlyphPoint::*coordinate;
    void operator()(uint32_t point, uint8_t, int32_t value) { points[point].*coordinate = static_cast<int16_t>(value); }
};

// The axis's flag bits for a delta from the point before; its coordinate
// bytes go to bytes, which moves past them.
uint8_t encodeDelta(int32_t delta, const Axis& axis, uint8_t*& bytes) {
    if (delta == 0) return axis.sameOrPositiveBit;
    if (delta > -256 && delta < 256) {
        *bytes++ = static_cast<uint8_t>(delta < 0 ? -delta : delta);
        return delta > 0 ? axis.shortBit | axis.sameOrPositiveBit : axis.shortBit;
    }
    uint16_t word = static_cast<uint16_t>(delta);
    *bytes++ = static_cast<uint8_t>(word >> 8);
    *bytes++ = static_cast<uint8_t>(word);
    return 0;
}

// Appends a run of count equal flags as the encoder writes it: in records of
// at most longestFlagRun points, a lone flag without REPEAT.
uint8_t* writeFlagRun(uint8_t* out, uint8_t flag, uint32_t count) {
    while (count > 0) {
        uint32_t taken = std::min(count, longestFlagRun);
        if (taken == 1) {
            *out++ = flag;
        } else {
            *out++ = flag | REPEAT;
            *out++ = static_cast<uint8_t>(taken - 1);
        }
        count -= taken;
    }
    return out;
}

// Each run of equal flags as writeFlagRun writes it. Compressed in place (a
// run never takes more bytes than it had); returns the new length.
size_t compressFlags(uint8_t* flags, size_t count) {
    uint8_t* out = flags;
    for (size_t i = 0; i < count;) {
        size_t end = i + 1;
        while (end < count && flags[end] == flags[i]) ++end;
        out = writeFlagRun(out, flags[i], static_cast<uint32_t>(end - i));
        i = end;
    }
    return static_cast<size_t>(out - flags);
}

// The point data of one glyph as written: the flags in repeat runs, then
// the coordinate bytes of each axis. The buffers only grow.
struct PointEncoding {
    std::unique_ptr<uint8_t[]> flags;
    std::unique_ptr<uint8_t[]> x;
    std::unique_ptr<uint8_t[]> y;
    size_t capacity = 0;
    uint32_t flagLength = 0;
    uint32_t xLength = 0;
    uint32_t yLength = 0;

    void reserve(size_t points) {
        if (points <= capacity) return;
        capacity = std::max(points, 2 * capacity);
        flags.reset(new uint8_t[capacity]);
        // At most two bytes of each axis per point.
        x.reset(new uint8_t[2 * capacity]);
        y.reset(new uint8_t[2 * capacity]);
    }
};

// Coordinates are deltas from the point before, running on across contours
// from (0, 0).
void encodePoints(const std::vector<GlyphPoint>& points, PointEncoding& encoding) {
    encoding.reserve(points.size());
    uint8_t* flag = encoding.flags.get();
    uint8_t* x = encoding.x.get();
    uint8_t* y = encoding.y.get();
    int32_t previousX = 0;
    int32_t previousY = 0;
    for (const GlyphPoint& point : points) {
        *flag++ = static_cast<uint8_t>((point.onCurve ? ON_CURVE : 0) | encodeDelta(point.x - previousX, xAxis, x) |
                                       encodeDelta(point.y - previousY, yAxis, y));
        previousX = point.x;
        previousY = point.y;
    }
    encoding.flagLength = static_cast<uint32_t>(compressFlags(encoding.flags.get(), points.size()));
    encoding.xLength = static_cast<uint32_t>(x - encoding.x.get());
    encoding.yLength = static_cast<uint32_t>(y - encoding.y.get());
}

// Filled apart from the writer, which checks its block at every byte, and
// kept from glyph to glyph: allocating it for every glyph written would cost
// 2% of the instructions of a run on Gentium Plus.
PointEncoding& pointEncoding() {
    static thread_local PointEncoding encoding;
    return encoding;
}

void writePointEncoding(DataWriter& writer, const PointEncoding& encoding) {
    writer.writeBytes(encoding.flags.get(), encoding.flagLength);
    writer.writeBytes(encoding.x.get(), encoding.xLength);
    writer.writeBytes(encoding.y.get(), encoding.yLength);
}

// What one pass over an axis's coordinates learns without storing them: their
// extremes, unwrapped, and whether an on-curve point lies at each.
struct AxisExtent {
    int32_t min = INT32_MAX;
    int32_t max = INT32_MIN;
    bool minOnCurve = false;
    bool maxOnCurve = false;

    // A new extreme is rare after the first points of a glyph.
    void include(uint8_t flag, int32_t value) {
        bool onCurve = (flag & ON_CURVE) != 0;
        if (value <= min) {
            minOnCurve = (value == min && minOnCurve) || onCurve;
            min = value;
        }
        if (value >= max) {
            maxOnCurve = (value == max && maxOnCurve) || onCurve;
            max = value;
        }
    }
    // Whether no coordinate wrapped at 16 bits.
    bool unwrapped() const { return min >= INT16_MIN && max <= INT16_MAX; }
    bool extremesOnCurve() const { return minOnCurve && maxOnCurve; }
};

// Finds the extremes of the coordinates.
struct ExtentVisit {
    AxisExtent extent;
    void operator()(uint32_t, uint8_t flag, int32_t value) { extent.include(flag, value); }
};

// The flag records of numPoints points, read once already and so known to be
// whole, as the encoder writes them: without the bits it does not set, equal
// flags joined into its runs. Record by record, the flags are never expanded.
// Returns the bytes the records take.
uint32_t encodeFlagRecords(const uint8_t* records, uint32_t numPoints, PointEncoding& encoding) {
    // Never more bytes than points: a record of two or more takes two.
    encoding.reserve(numPoints);
    uint8_t* out = encoding.flags.get();
    const uint8_t* next = records;
    uint8_t runFlag = 0;
    uint32_t runLength = 0;
    for (uint32_t filled = 0; filled < numPoints;) {
        uint8_t flag = *next++;
        uint32_t count = flag & REPEAT ? 1u + *next++ : 1u;
        uint8_t written = flag & (encodedFlagBits & ~REPEAT);
        if (written != runFlag) {
            out = writeFlagRun(out, runFlag, runLength);
            runFlag = written;
            runLength = 0;
        }
        runLength += count;
        filled += count;
    }
    out = writeFlagRun(out, runFlag, runLength);
    encoding.flagLength = static_cast<uint32_t>(out - encoding.flags.get());
    return static_cast<uint32_t>(next - records);
}

}  // namespace

// Reads the end point of every contour into contourEnds, as point counts;
// returns the glyph's number of points.
uint32_t readContourEnds(uint16_t numberOfContours, DataPointer& data, std::vector<uint32_t>& contourEnds) {
    if (numberOfContours == 0) throw Exception("Simple glyph without contours");
    contourEnds.resize(numberOfContours);
    uint32_t numPoints = 0;
    for (uint16_t i = 0; i < numberOfContours; ++i) {
        uint16_t endPoint = data.readUInt16();
        if (i > 0 && endPoint < numPoints)
            throw Exception("Error in contour endpoints: " + util::shared_string(uint32_t(endPoint)) + " follows " +
                            util::shared_string(numPoints - 1));
        // The point count must fit the 16 bits that every count of points has.
        if (i + 1 == numberOfContours && endPoint == 0xFFFF)
            throw Exception("Too many points in glyph: last contour end point is 65535");
        numPoints = endPoint + 1u;
        contourEnds[i] = numPoints;
    }
    return numPoints;
}

// Reads the coordinates of the points with these flags into points.
void readPoints(DataPointer& data, const PointFlags& flags, uint32_t numPoints, std::vector<GlyphPoint>& points) {
    points.resize(numPoints);
    for (uint32_t i = 0; i < numPoints; ++i) points[i].onCurve = (flags.flags[i] & ON_CURVE) != 0;
    // Points are written by encoding them, whatever the form read.
    bool asEncoded;
    CoordinateStore x{points.data(), xAxis.coordinate};
    readCoordinates(data, flags.flags, numPoints, xAxis, flags.xSize, x, asEncoded);
    CoordinateStore y{points.data(), yAxis.coordinate};
    readCoordinates(data, flags.flags, numPoints, yAxis, flags.ySize, y, asEncoded);
}

// Reads the flags and coordinates of numPoints points into points.
void readPointData(DataPointer& data, uint32_t numPoints, std::vector<GlyphPoint>& points) {
    PointFlags flags = readFlags(data, numPoints);
    readPoints(data, flags, numPoints, points);
}

PointScan scanPointData(DataPointer& data, uint32_t numPoints) {
    uint32_t start = data.offset();
    PointFlags flags = readFlags(data, numPoints);
    uint32_t flagLength = data.offset() - start;
    ExtentVisit x{};
    ExtentVisit y{};
    bool xAsEncoded;
    bool yAsEncoded;
    readCoordinates(data, flags.flags, numPoints, xAxis, flags.xSize, x, xAsEncoded);
    readCoordinates(data, flags.flags, numPoints, yAxis, flags.ySize, y, yAsEncoded);
    if (!x.extent.unwrapped() || !y.extent.unwrapped()) return {std::nullopt, false, std::move(flags), flagLength};
    bool asEncoded = xAsEncoded && yAsEncoded;
    if (!x.extent.extremesOnCurve() || !y.extent.extremesOnCurve())
        return {std::nullopt, asEncoded, std::move(flags), flagLength};
    // The box of all points is then that of the on-curve points.
    auto coordinate = [](int32_t value) { return static_cast<int16_t>(value); };
    BoundingBox all{coordinate(x.extent.min), coordinate(y.extent.min), coordinate(x.extent.max),
                    coordinate(y.extent.max)};
    return {onCurveBox(all, all), asEncoded, std::move(flags), flagLength};
}

void writePointData(DataWriter& writer, const std::vector<GlyphPoint>& points) {
    PointEncoding& encoding = pointEncoding();
    encodePoints(points, encoding);
    writePointEncoding(writer, encoding);
}

// The point data from flagRecords to end with the flags as the encoder writes
// them and the coordinates as read: for points whose coordinates it writes so.
void writeFlagsEncoded(DataWriter& writer, const uint8_t* flagRecords, uint32_t numPoints, const uint8_t* end) {
    PointEncoding& encoding = pointEncoding();
    const uint8_t* coordinates = flagRecords + encodeFlagRecords(flagRecords, numPoints, encoding);
    writer.writeBytes(encoding.flags.get(), encoding.flagLength);
    writer.writeBytes(coordinates, static_cast<uint32_t>(end - coordinates));
}

}  // namespace OpenType
