#include "opentype/glyf/glyph.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "opentype/core/exception.h"
#include "opentype/core/limits.h"
#include "opentype/glyf/glyph_receivers.h"
#include "opentype/glyf/glyph_source.h"
#include "opentype/glyf/record_bytes.h"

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

// The flags of a glyph's points, one per point (repeats expanded), and the
// coordinate bytes they call for on each axis.
struct PointFlags {
    const uint8_t* flags;
    uint32_t xSize;
    uint32_t ySize;
    // Whether the flag bytes are those the encoder writes for these flags: no
    // bit beyond those it sets, and equal flags grouped into runs as it groups
    // them.
    bool asEncoded;
};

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
    // for every glyph.
    static thread_local std::vector<uint8_t> flags;
    flags.resize(numPoints);
    PointFlags result{flags.data(), 0, 0, true};
    readBytes(data, 2 * numPoints, [&](auto bytes) { return readFlagRecords(bytes, numPoints, flags.data(), result); });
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

// Kept from glyph to glyph, and filled apart from the writer, which checks
// its block at every byte: writing a font encodes every glyph.
PointEncoding& pointEncoding() {
    static thread_local PointEncoding encoding;
    return encoding;
}

void writePointEncoding(DataWriter& writer, const PointEncoding& encoding) {
    writer.writeBytes(encoding.flags.get(), encoding.flagLength);
    writer.writeBytes(encoding.x.get(), encoding.xLength);
    writer.writeBytes(encoding.y.get(), encoding.yLength);
}

// numberOfContours and the box.
constexpr uint32_t headerSize = 10;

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

// A glyph's point data read without storing its points.
struct PointScan {
    // Null unless the on-curve points give the box.
    std::optional<BoundingBox> box;
    // Whether the encoder writes every coordinate byte as read: no zero byte,
    // no word that fits a byte, no coordinate wrapped at 16 bits.
    bool coordinatesAsEncoded;
    // The flags as read, and how many bytes they took.
    PointFlags flags;
    uint32_t flagLength;
};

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
    if (!x.extent.unwrapped() || !y.extent.unwrapped()) return {std::nullopt, false, flags, flagLength};
    bool asEncoded = xAsEncoded && yAsEncoded;
    if (!x.extent.extremesOnCurve() || !y.extent.extremesOnCurve()) return {std::nullopt, asEncoded, flags, flagLength};
    // The box of all points is then that of the on-curve points.
    auto coordinate = [](int32_t value) { return static_cast<int16_t>(value); };
    BoundingBox all{coordinate(x.extent.min), coordinate(y.extent.min), coordinate(x.extent.max),
                    coordinate(y.extent.max)};
    return {onCurveBox(all, all), asEncoded, flags, flagLength};
}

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

// The point data from flagRecords to end with the flags as the encoder writes
// them and the coordinates as read: for points whose coordinates it writes so.
void writeFlagsEncoded(DataWriter& writer, const uint8_t* flagRecords, uint32_t numPoints, const uint8_t* end) {
    PointEncoding& encoding = pointEncoding();
    const uint8_t* coordinates = flagRecords + encodeFlagRecords(flagRecords, numPoints, encoding);
    writer.writeBytes(encoding.flags.get(), encoding.flagLength);
    writer.writeBytes(coordinates, static_cast<uint32_t>(end - coordinates));
}

class NestingGuard {
public:
    NestingGuard() {
        if (depth_ == limits::maxCompositeNesting)
            throw Exception("Composite glyphs nested more than " +
                            util::shared_string(uint32_t(limits::maxCompositeNesting)) +
                            " levels deep; a component probably refers back to its own glyph");
        ++depth_;
    }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    static unsigned depth_;
};

unsigned NestingGuard::depth_ = 0;

}  // namespace

// Glyph: the empty glyph and the parts every glyph shares.

Glyph::Glyph(const util::shared_string& name, const HorizontalMetric& metric)
    : name_(name), bounds_{0, 0, 0, 0}, metric_(metric), boundsStale_(false) {}

Glyph::Glyph(const util::shared_string& name, const HorizontalMetric& metric, DataPointer& data) : Glyph(name, metric) {
    bounds_.xMin = data.readInt16();
    bounds_.yMin = data.readInt16();
    bounds_.xMax = data.readInt16();
    bounds_.yMax = data.readInt16();
    boundsStale_ = true;
}

Glyph::~Glyph() = default;

void Glyph::write(DataWriter&) const {}

void Glyph::updateMaxp(GlyphStatisticsReceiver& maxp) { maxp.includeGlyphStatistics(0, 0, 0, 0, 0, 0, 1); }

void Glyph::updateHead(GlyphBoundsReceiver& head) {
    refreshBounds();
    if (!isEmpty()) head.includeBounds(bounds_.xMin, bounds_.yMin, bounds_.xMax, bounds_.yMax);
}

void Glyph::updateHhea(GlyphMetricsReceiver& hhea) {
    refreshBounds();
    if (isEmpty()) {
        hhea.includeAdvance(metric_.advanceWidth);
        return;
    }
    uint16_t width = static_cast<uint16_t>(bounds_.xMax - bounds_.xMin);
    int16_t rightSideBearing = static_cast<int16_t>(metric_.advanceWidth - metric_.leftSideBearing - width);
    int16_t extent = static_cast<int16_t>(metric_.leftSideBearing + width);
    hhea.includeMetrics(metric_.advanceWidth, metric_.leftSideBearing, rightSideBearing, extent);
}

bool Glyph::isEmpty() const { return true; }

bool Glyph::isComposite() const { return false; }

uint16_t Glyph::numPoints() const { return 0; }

uint16_t Glyph::numContours() const { return 0; }

const ComponentList* Glyph::components() const { return nullptr; }

Outline Glyph::points() const { return Outline(); }

BlockPtr Glyph::instructions() const { return nullptr; }

uint16_t Glyph::componentDepth() const { return 1; }

std::optional<PlacedBoxes> Glyph::movedBoxes(int16_t, int16_t) const { return std::nullopt; }

void Glyph::calculateBounds() {
    OutlineBox measured = measureOutline();
    bounds_ = measured.box;
    boundsFromOnCurvePoints_ = measured.fromOnCurvePoints;
    boundsStale_ = false;
}

OutlineBox Glyph::measureOutline() const { return outlineBox(points()); }

int16_t Glyph::bearingShift() {
    refreshBounds();
    return static_cast<int16_t>(bounds_.xMin - metric_.leftSideBearing);
}

void Glyph::refreshBounds() {
    if (boundsStale_) calculateBounds();
}

void Glyph::markBoundsStale() { boundsStale_ = true; }

void Glyph::writeHeader(DataWriter& writer, int16_t numberOfContours, const BoundingBox& box) {
    RecordBytes<headerSize> header;
    for (int16_t field : {numberOfContours, box.xMin, box.yMin, box.xMax, box.yMax})
        header.put16(static_cast<uint16_t>(field));
    header.writeTo(writer);
}

// SimpleGlyph

SimpleGlyph::SimpleGlyph(const util::shared_string& name, const HorizontalMetric& metric, uint16_t numberOfContours,
                         DataPointer& data)
    : Glyph(name, metric, data) {
    DataWriter encoded(util::make_counted<MemoryBlock>());
    keep(numberOfContours, data, encoded);
}

SimpleGlyph::SimpleGlyph(const util::shared_string& name, const HorizontalMetric& metric, uint16_t numberOfContours,
                         DataPointer& data, DataWriter& encoded)
    : Glyph(name, metric, data) {
    keep(numberOfContours, data, encoded);
}

void SimpleGlyph::keep(uint16_t numberOfContours, DataPointer& data, DataWriter& encoded) {
    const uint32_t boxEnd = data.offset();
    const uint8_t* afterBox = data.block()->data() + boxEnd;
    // Refilled from glyph to glyph: its lists keep their room.
    static thread_local Outline decoded;
    uint32_t numPoints = readContourEnds(numberOfContours, data, decoded.modifiableContourEnds());
    uint16_t instructionLength = data.readUInt16();
    // The instructions stay in the font's bytes until they are encoded below.
    const uint8_t* instructions = data.readBytes(instructionLength);
    // Most glyphs need no points: the on-curve points give their box, and the
    // encoder would write their coordinates, and often their flags, as read.
    const uint8_t* pointData = data.block()->data() + data.offset();
    DataPointer coordinates = data;
    PointScan scan = scanPointData(data, numPoints);
    if (!scan.box || !scan.coordinatesAsEncoded) {
        // The coordinates again, with the flags as the scan read them.
        coordinates.advance(scan.flagLength);
        readPoints(coordinates, scan.flags, numPoints, decoded.modifiablePoints());
    }
    OutlineBox box = scan.box ? OutlineBox{*scan.box, true} : outlineBox(decoded);
    keptBoxFromOnCurvePoints_ = box.fromOnCurvePoints;
    const uint8_t* end = data.block()->data() + data.offset();
    // Read as the encoder would write it, header included, but for the flags,
    // which are encoded when the glyph is written, the glyph keeps the font's
    // own bytes rather than a copy of them.
    if (scan.coordinatesAsEncoded && boxEnd >= headerSize) {
        encoded_ = data.block();
        encodedOffset_ = boxEnd - headerSize;
        encodedLength_ = static_cast<uint32_t>(end - afterBox) + headerSize;
        flagsToEncode_ = !scan.flags.asEncoded;
        if (keptContours() == numberOfContours && keptBox() == box.box) return;
    }
    flagsToEncode_ = false;
    encoded_ = encoded.block();
    encodedOffset_ = encoded.offset();
    if (!scan.coordinatesAsEncoded) {
        encode(encoded, decoded, box.box, instructions, instructionLength);
    } else if (scan.flags.asEncoded) {
        writeHeader(encoded, static_cast<int16_t>(numberOfContours), box.box);
        encoded.writeBytes(afterBox, static_cast<uint32_t>(end - afterBox));
    } else {
        // The contour ends, the instructions and the coordinates as read.
        writeHeader(encoded, static_cast<int16_t>(numberOfContours), box.box);
        encoded.writeBytes(afterBox, static_cast<uint32_t>(pointData - afterBox));
        writeFlagsEncoded(encoded, pointData, numPoints, end);
    }
    encodedLength_ = encoded.offset() - encodedOffset_;
}

// The points are decoded from the glyph's own bytes, as written: they hold
// the same points as the font's.
SimpleGlyph::Decoded& SimpleGlyph::decoded() const {
    if (!decoded_) {
        DataPointer data = kept(headerSize);
        Outline contours;
        uint32_t numPoints = readContourEnds(keptContours(), data, contours.modifiableContourEnds());
        data.advance(2 + instructionLength());
        readPointData(data, numPoints, contours.modifiablePoints());
        decoded_ = std::make_unique<Decoded>(Decoded{contours, nullptr});
    }
    return *decoded_;
}

const Outline& SimpleGlyph::outline() const { return decoded().contours; }

uint16_t SimpleGlyph::keptField(uint32_t offset) const {
    const uint8_t* field = encoded_->data() + encodedOffset_ + offset;
    return static_cast<uint16_t>(field[0] << 8 | field[1]);
}

BoundingBox SimpleGlyph::keptBox() const {
    auto coordinate = [this](uint32_t offset) { return static_cast<int16_t>(keptField(offset)); };
    return {coordinate(2), coordinate(4), coordinate(6), coordinate(8)};
}

uint16_t SimpleGlyph::keptContours() const { return keptField(0); }

const uint8_t* SimpleGlyph::keptInstructions() const {
    return encoded_->data() + encodedOffset_ + headerSize + 2 * keptContours() + 2;
}

uint16_t SimpleGlyph::instructionLength() const { return keptField(headerSize + 2 * keptContours()); }

BlockPtr SimpleGlyph::instructions() const {
    return util::make_counted<MemoryBlock>(keptInstructions(), instructionLength());
}

// The kept bytes hold the box worked out when the glyph was decoded. Once
// written, they are kept where they were written: the block that held them
// is released when all its glyphs are written, so that writing a font does
// not hold every glyph twice.
void SimpleGlyph::write(DataWriter& writer) const {
    if (bounds() == keptBox())
        writeKept(writer);
    else
        encode(writer, outline(), bounds(), keptInstructions(), instructionLength());
}

void SimpleGlyph::writeKept(DataWriter& writer) const {
    uint32_t offset = writer.offset();
    if (flagsToEncode_)
        writeKeptFlagsEncoded(writer);
    else
        writer.writeBytes(encoded_->data() + encodedOffset_, encodedLength_);
    encoded_ = writer.block();
    encodedOffset_ = offset;
    encodedLength_ = writer.offset() - offset;
    flagsToEncode_ = false;
}

// The header, the contour ends and the instructions as kept, then the point
// data with the flags encoded.
void SimpleGlyph::writeKeptFlagsEncoded(DataWriter& writer) const {
    uint32_t pointStart = headerSize + 2 * keptContours() + 2 + instructionLength();
    const uint8_t* bytes = encoded_->data() + encodedOffset_;
    writer.writeBytes(bytes, pointStart);
    writeFlagsEncoded(writer, bytes + pointStart, numPoints(), bytes + encodedLength_);
}

void SimpleGlyph::encode(DataWriter& writer, const Outline& outline, const BoundingBox& box,
                         const uint8_t* instructions, uint16_t instructionLength) {
    writeHeader(writer, static_cast<int16_t>(outline.numContours()), box);
    for (uint32_t end : outline.contourEnds()) writer.writeUInt16(static_cast<uint16_t>(end - 1));
    writer.writeUInt16(instructionLength);
    writer.writeBytes(instructions, instructionLength);
    PointEncoding& encoding = pointEncoding();
    encodePoints(outline.points(), encoding);
    writePointEncoding(writer, encoding);
}

OutlineBox SimpleGlyph::measureOutline() const { return {keptBox(), keptBoxFromOnCurvePoints_}; }

void SimpleGlyph::updateMaxp(GlyphStatisticsReceiver& maxp) {
    maxp.includeGlyphStatistics(numPoints(), numContours(), 0, 0, instructionLength(), 0, 0);
}

bool SimpleGlyph::isEmpty() const { return false; }

// The last contour's end point, one less than the count.
uint16_t SimpleGlyph::numPoints() const {
    return static_cast<uint16_t>(keptField(headerSize + 2 * (keptContours() - 1)) + 1);
}

uint16_t SimpleGlyph::numContours() const { return keptContours(); }

Outline SimpleGlyph::points() const { return outline(); }

// A base glyph is placed in many composites, mostly where one reach serves
// them all; it is worked out again only where it does not.
std::optional<PlacedBoxes> SimpleGlyph::movedBoxes(int16_t dx, int16_t dy) const {
    std::unique_ptr<OutlineReach>& kept = decoded().reach;
    if (kept)
        if (std::optional<PlacedBoxes> boxes = OpenType::movedBoxes(*kept, dx, dy)) return boxes;
    std::optional<OutlineReach> reach = outlineReach(outline(), dx, dy);
    if (!reach) return std::nullopt;
    if (kept)
        *kept = *reach;
    else
        kept = std::make_unique<OutlineReach>(*reach);
    return OpenType::movedBoxes(*kept, dx, dy);
}

// CompositeGlyph

CompositeGlyph::CompositeGlyph(GlyphSource* font, const util::shared_string& name, const HorizontalMetric& metric,
                               DataPointer& data)
    : Glyph(name, metric, data) {
    // Read aside, then moved into a list of the exact size: growing the
    // glyph's own list would reallocate it for most composites.
    static thread_local ComponentList read;
    read.clear();
    uint16_t recordFlags;
    do {
        read.push_back(GlyphComponent::read(font, data, recordFlags));
    } while (recordFlags & GlyphComponent::MORE_COMPONENTS);
    components_.assign(std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    read.clear();
    if (recordFlags & GlyphComponent::WE_HAVE_INSTRUCTIONS) readInstructions(data);
}

CompositeGlyph::CompositeGlyph(const util::shared_string& name, const HorizontalMetric& metric,
                               const ComponentList& components)
    : Glyph(name, metric), components_(components) {
    markBoundsStale();
}

void CompositeGlyph::write(DataWriter& writer) const {
    writeHeader(writer, -1, bounds());
    for (size_t i = 0; i < components_.size(); ++i) {
        uint16_t extraFlags = i + 1 < components_.size() ? GlyphComponent::MORE_COMPONENTS
                              : instructionRecord_       ? GlyphComponent::WE_HAVE_INSTRUCTIONS
                                                         : 0;
        components_[i]->write(writer, extraFlags);
    }
    if (instructionRecord_) writeInstructions(writer);
}

void CompositeGlyph::updateMaxp(GlyphStatisticsReceiver& maxp) {
    refreshBounds();
    maxp.includeGlyphStatistics(0, 0, numPoints(), numContours(), instructionSize(),
                                static_cast<uint16_t>(components_.size()), componentDepth());
}

bool CompositeGlyph::isEmpty() const { return false; }

bool CompositeGlyph::isComposite() const { return true; }

uint16_t CompositeGlyph::numPoints() const { return figures().numPoints; }

uint16_t CompositeGlyph::numContours() const { return figures().numContours; }

const ComponentList* CompositeGlyph::components() const { return &components_; }

Outline CompositeGlyph::points() const {
    if (outline_) return *outline_;
    Outline built = assemble();
    outline_ = std::make_unique<const Outline>(built);
    return built;
}

Outline CompositeGlyph::assemble() const {
    NestingGuard guard;
    Outline built;
    for (const ComponentPtr& component : components_) {
        component->placeInto(built);
        if (built.numPoints() > limits::maxOutlinePoints) throw tooManyPoints();
    }
    return built;
}

// Assembling the outline copies every point of every component. When each
// component is only moved by an offset, the assembled outline's box is the
// moved boxes of the components together: a component whose box is that of
// its on-curve points moves with them, and another moves as its reach says.
// Otherwise the outline is assembled, but not kept for a box alone: its
// memory then serves the next glyph's, and the box is worked out once.
OutlineBox CompositeGlyph::measureOutline() const {
    if (std::optional<PlacedBoxes> boxes = boxesFromComponents()) return boxes->outlineBox();
    if (outline_) return outlineBox(*outline_);
    return outlineBox(assemble());
}

namespace {

// Adds the boxes of a component glyph moved by offset, when they are known
// without its outline.
bool includeMoved(Glyph& glyph, ComponentOffset offset, PlacedBoxes& boxes) {
    if (glyph.boundsStale()) glyph.calculateBounds();
    if (!glyph.boundsFromOnCurvePoints()) {
        std::optional<PlacedBoxes> moved = glyph.movedBoxes(offset.dx, offset.dy);
        if (moved) boxes.include(*moved);
        return moved.has_value();
    }
    std::optional<BoundingBox> box = movedWithinLimit(glyph.bounds(), offset.dx, offset.dy);
    if (!box) return false;
    // Its points lie within the box of its on-curve points, so they need not
    // join the box of all points: they cannot leave the on-curve box.
    boxes.box.include(*box);
    boxes.onCurve.include(*box);
    return true;
}

}  // namespace

std::optional<PlacedBoxes> CompositeGlyph::boxesFromComponents() const {
    // Checked first: a reach worked out for nothing would cost a walk.
    auto onlyMoved = [](const ComponentPtr& component) {
        return component->parentPoint() == -1 && component->transform().isIdentity();
    };
    if (!std::all_of(components_.begin(), components_.end(), onlyMoved)) return std::nullopt;
    NestingGuard guard;
    PlacedBoxes boxes;
    bool any = false;
    for (const ComponentPtr& component : components_) {
        Glyph& glyph = component->glyph();
        if (glyph.isEmpty()) continue;
        if (!includeMoved(glyph, component->offset(), boxes)) return std::nullopt;
        any = true;
    }
    if (!any) return std::nullopt;
    return boxes;
}

BlockPtr CompositeGlyph::instructions() const {
    if (!instructionRecord_) return nullptr;
    return util::make_counted<MemoryBlock>(instructionRecord_.get() + 2, instructionSize());
}

uint16_t CompositeGlyph::componentDepth() const { return figures().componentDepth; }

uint16_t CompositeGlyph::instructionSize() const {
    if (!instructionRecord_) return 0;
    return static_cast<uint16_t>(instructionRecord_[0] << 8 | instructionRecord_[1]);
}

void CompositeGlyph::readInstructions(DataPointer& data) {
    uint16_t length = data.readUInt16();
    const uint8_t* bytes = data.readBytes(length);
    instructionRecord_ = std::make_unique<uint8_t[]>(2u + length);
    instructionRecord_[0] = static_cast<uint8_t>(length >> 8);
    instructionRecord_[1] = static_cast<uint8_t>(length);
    std::memcpy(instructionRecord_.get() + 2, bytes, length);
}

void CompositeGlyph::writeInstructions(DataWriter& writer) const {
    writer.writeBytes(instructionRecord_.get(), 2u + instructionSize());
}

Exception CompositeGlyph::tooManyPoints() const {
    return Exception("Composite glyph \"" + util::printable(name()) + "\" has more than " +
                     util::shared_string(limits::maxOutlinePoints) + " points");
}

const CompositeGlyph::Figures& CompositeGlyph::figures() const {
    if (figures_) return *figures_;
    NestingGuard guard;
    uint32_t points = 0;
    uint32_t contours = 0;
    uint16_t depth = 0;
    for (const ComponentPtr& component : components_) {
        const Glyph& glyph = component->glyph();
        points += glyph.numPoints();
        contours += glyph.numContours();
        depth = std::max(depth, static_cast<uint16_t>(glyph.componentDepth() + 1));
    }
    if (points > limits::maxOutlinePoints) throw tooManyPoints();
    figures_ = Figures{static_cast<uint16_t>(points), static_cast<uint16_t>(contours), depth};
    return *figures_;
}

}  // namespace OpenType
