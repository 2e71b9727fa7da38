#include "opentype/glyf/simple_glyph.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "opentype/glyf/glyph_receivers.h"
#include "opentype/glyf/point_data.h"

namespace OpenType {

static_assert(sizeof(SimpleGlyph) == sizeof(Glyph) + sizeof(void*) + sizeof(SimpleGlyphBytes),
              "the flag of SimpleGlyph takes the room Glyph leaves at its end");

// SimpleGlyphBytes

SimpleGlyphBytes::SimpleGlyphBytes(BlockPtr block, uint32_t offset, uint32_t length, bool flagsToEncode)
    : block_(std::move(block)), offset_(offset), length_(length), flagsToEncode_(flagsToEncode) {}

uint16_t SimpleGlyphBytes::field(uint32_t offset) const {
    const uint8_t* field = bytes() + offset;
    return static_cast<uint16_t>(field[0] << 8 | field[1]);
}

// The last contour's end point, one less than the count.
uint16_t SimpleGlyphBytes::numPoints() const {
    return static_cast<uint16_t>(field(Glyph::headerSize + 2 * (numContours() - 1)) + 1);
}

BoundingBox SimpleGlyphBytes::box() const {
    auto coordinate = [this](uint32_t offset) { return static_cast<int16_t>(field(offset)); };
    return {coordinate(2), coordinate(4), coordinate(6), coordinate(8)};
}

uint16_t SimpleGlyphBytes::instructionLength() const { return field(Glyph::headerSize + 2 * numContours()); }

const uint8_t* SimpleGlyphBytes::instructions() const { return bytes() + Glyph::headerSize + 2 * numContours() + 2; }

uint32_t SimpleGlyphBytes::pointDataOffset() const {
    return Glyph::headerSize + 2 * numContours() + 2 + instructionLength();
}

void SimpleGlyphBytes::moveInto(DataWriter& writer) {
    uint32_t offset = writer.offset();
    if (flagsToEncode_) {
        // The header, the contour ends and the instructions as held, then
        // the point data with the flags encoded.
        uint32_t pointData = pointDataOffset();
        writer.writeBytes(bytes(), pointData);
        writeFlagsEncoded(writer, bytes() + pointData, numPoints(), bytes() + length_);
    } else {
        writer.writeBytes(bytes(), length_);
    }
    *this = SimpleGlyphBytes(writer.block(), offset, writer.offset() - offset, false);
}

// SimpleGlyph

SimpleGlyph::SimpleGlyph(const util::shared_string& name, const HorizontalMetric& metric, uint16_t numberOfContours,
                         DataPointer& data, DataWriter& copies)
    : Glyph(name, metric, data) {
    decodeAndHold(numberOfContours, data, copies);
}

void SimpleGlyph::decodeAndHold(uint16_t numberOfContours, DataPointer& data, DataWriter& copies) {
    const uint32_t boxEnd = data.offset();
    const uint8_t* afterBox = data.block()->data() + boxEnd;
    // Refilled from glyph to glyph, its lists keep their room: allocating
    // them for every glyph would cost 3% of a run's instructions on DejaVu
    // Sans.
    static thread_local Outline decoded;
    uint32_t numPoints = readContourEnds(numberOfContours, data, decoded.modifiableContourEnds());
    uint16_t instructionLength = data.readUInt16();
    // The instructions stay in the font's bytes until they are encoded below.
    const uint8_t* instructions = data.readBytes(instructionLength);
    // Most glyphs need no points: the on-curve points give their box, and the
    // encoder would write their coordinates, and often their flags, as read.
    // Encoding only the flags of those, rather than the points, saves 11% of
    // a run's instructions on Noto Sans and 18% on Gentium Plus.
    const uint8_t* pointData = data.block()->data() + data.offset();
    DataPointer coordinates = data;
    PointScan scan = scanPointData(data, numPoints);
    if (!scan.box || !scan.coordinatesAsEncoded) {
        // The coordinates again, with the flags as the scan read them.
        coordinates.advance(scan.flagLength);
        readPoints(coordinates, scan.flags, numPoints, decoded.modifiablePoints());
    }
    OutlineBox box = scan.box ? OutlineBox{*scan.box, true} : outlineBox(decoded);
    boxFromOnCurvePoints_ = box.fromOnCurvePoints;
    const uint8_t* end = data.block()->data() + data.offset();
    // Read as the encoder would write it, header included, but for the flags,
    // the glyph holds the font's own bytes rather than a copy, and encodes
    // the flags when it is written: a copy would cost 6% of a run's page
    // faults on Noto Sans and 9% on Gentium Plus.
    if (scan.coordinatesAsEncoded && boxEnd >= headerSize) {
        SimpleGlyphBytes asRead(data.block(), boxEnd - headerSize, static_cast<uint32_t>(end - afterBox) + headerSize,
                                !scan.flags.asEncoded);
        if (asRead.numContours() == numberOfContours && asRead.box() == box.box) {
            bytes_ = std::move(asRead);
            return;
        }
    }
    uint32_t offset = copies.offset();
    if (!scan.coordinatesAsEncoded) {
        encode(copies, decoded, box.box, instructions, instructionLength);
    } else if (scan.flags.asEncoded) {
        writeHeader(copies, static_cast<int16_t>(numberOfContours), box.box);
        copies.writeBytes(afterBox, static_cast<uint32_t>(end - afterBox));
    } else {
        // The contour ends, the instructions and the coordinates as read.
        writeHeader(copies, static_cast<int16_t>(numberOfContours), box.box);
        copies.writeBytes(afterBox, static_cast<uint32_t>(pointData - afterBox));
        writeFlagsEncoded(copies, pointData, numPoints, end);
    }
    bytes_ = SimpleGlyphBytes(copies.block(), offset, copies.offset() - offset, false);
}

// The points are decoded from the glyph's own bytes, as written: they hold
// the same points as the font's.
SimpleGlyph::LookedInto& SimpleGlyph::lookedInto() const {
    if (!lookedInto_) {
        DataPointer data = bytes_.contourEnds();
        Outline outline;
        uint32_t numPoints = readContourEnds(bytes_.numContours(), data, outline.modifiableContourEnds());
        data.advance(2 + bytes_.instructionLength());
        readPointData(data, numPoints, outline.modifiablePoints());
        lookedInto_ = std::make_unique<LookedInto>(LookedInto{outline, nullptr});
    }
    return *lookedInto_;
}

const Outline& SimpleGlyph::outline() const { return lookedInto().outline; }

// The bytes hold the box worked out when the glyph was decoded.
void SimpleGlyph::write(DataWriter& writer) {
    if (bounds() == bytes_.box())
        bytes_.moveInto(writer);
    else
        encode(writer, outline(), bounds(), bytes_.instructions(), bytes_.instructionLength());
}

void SimpleGlyph::encode(DataWriter& writer, const Outline& outline, const BoundingBox& box,
                         const uint8_t* instructions, uint16_t instructionLength) {
    writeHeader(writer, static_cast<int16_t>(outline.numContours()), box);
    for (uint32_t end : outline.contourEnds()) writer.writeUInt16(static_cast<uint16_t>(end - 1));
    writer.writeUInt16(instructionLength);
    writer.writeBytes(instructions, instructionLength);
    writePointData(writer, outline.points());
}

OutlineBox SimpleGlyph::measureOutline() const { return {bytes_.box(), boxFromOnCurvePoints_}; }

void SimpleGlyph::updateMaxp(GlyphStatisticsReceiver& maxp) {
    maxp.includeGlyphStatistics(numPoints(), numContours(), 0, 0, bytes_.instructionLength(), 0, 0);
}

bool SimpleGlyph::isEmpty() const { return false; }

uint16_t SimpleGlyph::numPoints() const { return bytes_.numPoints(); }

uint16_t SimpleGlyph::numContours() const { return bytes_.numContours(); }

Outline SimpleGlyph::points() const { return outline(); }

// A base glyph is placed in many composites, mostly where one set of
// extremes serves them all; they are worked out again only where they do not.
std::optional<PlacedBoxes> SimpleGlyph::movedBoxes(int16_t dx, int16_t dy) const {
    std::unique_ptr<OutlineExtremes>& kept = lookedInto().extremes;
    if (kept)
        if (std::optional<PlacedBoxes> boxes = OpenType::movedBoxes(*kept, dx, dy)) return boxes;
    std::optional<OutlineExtremes> extremes = outlineExtremes(outline(), dx, dy);
    if (!extremes) return std::nullopt;
    if (kept)
        *kept = *extremes;
    else
        kept = std::make_unique<OutlineExtremes>(*extremes);
    return OpenType::movedBoxes(*kept, dx, dy);
}

}  // namespace OpenType
