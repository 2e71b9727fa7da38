#include "opentype/glyf/glyph.h"

#include <algorithm>
#include <vector>

#include "opentype/core/exception.h"
#include "opentype/core/limits.h"
#include "opentype/glyf/glyph_receivers.h"
#include "opentype/glyf/glyph_source.h"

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

void readCoordinates(DataPointer& data, const std::vector<uint8_t>& flags, std::vector<GlyphPoint>& points,
                     const Axis& axis) {
    int16_t value = 0;
    const uint8_t* flag = flags.data();
    for (GlyphPoint& point : points) {
        if (*flag & axis.shortBit) {
            uint8_t magnitude = data.readUInt8();
            value = static_cast<int16_t>(*flag & axis.sameOrPositiveBit ? value + magnitude : value - magnitude);
        } else if (!(*flag & axis.sameOrPositiveBit)) {
            value = static_cast<int16_t>(value + data.readInt16());
        }
        point.*axis.coordinate = value;
        ++flag;
    }
}

uint8_t axisFlag(int32_t delta, const Axis& axis) {
    if (delta == 0) return axis.sameOrPositiveBit;
    if (delta > -256 && delta < 256) return delta > 0 ? axis.shortBit | axis.sameOrPositiveBit : axis.shortBit;
    return 0;
}

// Coordinates are deltas from the point before, running on across contours
// from (0, 0).
template <class Visit>
void forEachDelta(const std::vector<GlyphPoint>& points, const Axis& axis, Visit visit) {
    int32_t previous = 0;
    for (const GlyphPoint& point : points) {
        int32_t value = point.*axis.coordinate;
        visit(value - previous);
        previous = value;
    }
}

// A run of equal flags is written once with REPEAT and a count of the
// further copies, at most 255 of them.
void writeFlags(DataWriter& writer, const std::vector<uint8_t>& flags) {
    size_t count = flags.size();
    for (size_t i = 0; i < count;) {
        uint8_t flag = flags[i++];
        uint8_t repeats = 0;
        while (repeats < 255 && i < count && flags[i] == flag) {
            ++repeats;
            ++i;
        }
        if (repeats == 0) {
            writer.writeUInt8(flag);
        } else {
            writer.writeUInt8(flag | REPEAT);
            writer.writeUInt8(repeats);
        }
    }
}

// The point data of one glyph before it is written: the flags, not yet
// compressed into repeat runs, and the coordinate bytes of each axis.
struct PointEncoding {
    std::vector<uint8_t> flags;
    std::vector<uint8_t> x;
    std::vector<uint8_t> y;
};

// Adds the axis's bits to the flags (one per point, already holding ON_CURVE)
// and collects its coordinate bytes.
void encodeAxis(const std::vector<GlyphPoint>& points, const Axis& axis, std::vector<uint8_t>& flags,
                std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint8_t* flag = flags.data();
    forEachDelta(points, axis, [&](int32_t delta) {
        uint8_t bits = axisFlag(delta, axis);
        *flag++ |= bits;
        if (bits & axis.shortBit) {
            bytes.push_back(static_cast<uint8_t>(delta < 0 ? -delta : delta));
        } else if (!(bits & axis.sameOrPositiveBit)) {
            uint16_t word = static_cast<uint16_t>(delta);
            bytes.push_back(static_cast<uint8_t>(word >> 8));
            bytes.push_back(static_cast<uint8_t>(word));
        }
    });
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

Glyph::Glyph(GlyphSource* font, const util::shared_string& name, const HorizontalMetric& metric)
    : name_(name), bounds_{0, 0, 0, 0}, boundsStale_(false), metric_(metric), font_(font) {}

Glyph::Glyph(GlyphSource* font, const util::shared_string& name, const HorizontalMetric& metric, DataPointer& data)
    : Glyph(font, name, metric) {
    bounds_.xMin = data.readInt16();
    bounds_.yMin = data.readInt16();
    bounds_.xMax = data.readInt16();
    bounds_.yMax = data.readInt16();
    boundsStale_ = true;
}

Glyph::~Glyph() = default;

void Glyph::write(DataWriter&) const {}

void Glyph::updateMaxp(GlyphStatisticsReceiver& maxp) {
    maxp.includeGlyphStatistics(0, 0, 0, 0, instructionSize(), 0, 1);
}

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

BlockPtr Glyph::instructions() const { return instructions_; }

uint16_t Glyph::componentDepth() const { return 1; }

void Glyph::calculateBounds() {
    bounds_ = outlineBounds(points());
    boundsStale_ = false;
}

int16_t Glyph::bearingShift() {
    refreshBounds();
    return static_cast<int16_t>(bounds_.xMin - metric_.leftSideBearing);
}

void Glyph::refreshBounds() {
    if (boundsStale_) calculateBounds();
}

void Glyph::markBoundsStale() { boundsStale_ = true; }

uint16_t Glyph::instructionSize() const { return instructions_ ? static_cast<uint16_t>(instructions_->length()) : 0; }

void Glyph::writeHeader(DataWriter& writer, int16_t numberOfContours) const {
    writer.writeInt16(numberOfContours);
    writer.writeInt16(bounds_.xMin);
    writer.writeInt16(bounds_.yMin);
    writer.writeInt16(bounds_.xMax);
    writer.writeInt16(bounds_.yMax);
}

void Glyph::readInstructions(DataPointer& data) {
    uint16_t length = data.readUInt16();
    // Most glyphs of most fonts have no instructions: they all hold one empty
    // block, which nothing ever writes to, instead of a block each.
    static thread_local const BlockPtr noInstructions = util::make_counted<MemoryBlock>();
    instructions_ = length == 0 ? noInstructions : data.readBlock(length);
}

void Glyph::writeInstructions(DataWriter& writer) const {
    writer.writeUInt16(instructionSize());
    if (instructions_) writer.writeBlock(instructions_);
}

// SimpleGlyph

SimpleGlyph::SimpleGlyph(GlyphSource* font, const util::shared_string& name, const HorizontalMetric& metric,
                         uint16_t numberOfContours, DataPointer& data)
    : Glyph(font, name, metric, data) {
    readPoints(numberOfContours, data);
}

void SimpleGlyph::readPoints(uint16_t numberOfContours, DataPointer& data) {
    if (numberOfContours == 0) throw Exception("Simple glyph without contours");
    std::vector<uint32_t> contourEnds(numberOfContours);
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
    readInstructions(data);

    // Kept from glyph to glyph: decoding a font would otherwise allocate it
    // for every glyph.
    static thread_local std::vector<uint8_t> flags;
    flags.clear();
    while (flags.size() < numPoints) {
        uint8_t flag = data.readUInt8();
        flags.push_back(flag);
        if (flag & REPEAT) flags.insert(flags.end(), size_t(data.readUInt8()), flag);
    }
    if (flags.size() != numPoints) throw Exception("Number of point flags is invalid");

    std::vector<GlyphPoint> points(numPoints);
    const uint8_t* flag = flags.data();
    for (GlyphPoint& point : points) point.onCurve = (*flag++ & ON_CURVE) != 0;
    readCoordinates(data, flags, points, xAxis);
    readCoordinates(data, flags, points, yAxis);
    contours_ = Outline(std::move(points), std::move(contourEnds));
}

void SimpleGlyph::write(DataWriter& writer) const {
    const std::vector<GlyphPoint>& points = contours_.points();
    writeHeader(writer, static_cast<int16_t>(contours_.numContours()));
    for (uint32_t end : contours_.contourEnds()) writer.writeUInt16(static_cast<uint16_t>(end - 1));
    writeInstructions(writer);
    // Kept from glyph to glyph, and filled apart from the writer, which checks
    // its block at every byte: writing a font encodes every glyph.
    static thread_local PointEncoding encoding;
    encoding.flags.clear();
    for (const GlyphPoint& point : points) encoding.flags.push_back(point.onCurve ? ON_CURVE : 0);
    encodeAxis(points, xAxis, encoding.flags, encoding.x);
    encodeAxis(points, yAxis, encoding.flags, encoding.y);
    writeFlags(writer, encoding.flags);
    writer.writeBytes(encoding.x.data(), static_cast<uint32_t>(encoding.x.size()));
    writer.writeBytes(encoding.y.data(), static_cast<uint32_t>(encoding.y.size()));
}

void SimpleGlyph::updateMaxp(GlyphStatisticsReceiver& maxp) {
    maxp.includeGlyphStatistics(numPoints(), numContours(), 0, 0, instructionSize(), 0, 0);
}

bool SimpleGlyph::isEmpty() const { return false; }

uint16_t SimpleGlyph::numPoints() const { return static_cast<uint16_t>(contours_.numPoints()); }

uint16_t SimpleGlyph::numContours() const { return static_cast<uint16_t>(contours_.numContours()); }

Outline SimpleGlyph::points() const { return contours_; }

// CompositeGlyph

CompositeGlyph::CompositeGlyph(GlyphSource* font, const util::shared_string& name, const HorizontalMetric& metric,
                               DataPointer& data)
    : Glyph(font, name, metric, data) {
    uint16_t recordFlags;
    do {
        components_.push_back(GlyphComponent::read(font, data, recordFlags));
    } while (recordFlags & GlyphComponent::MORE_COMPONENTS);
    if (recordFlags & GlyphComponent::WE_HAVE_INSTRUCTIONS) readInstructions(data);
}

CompositeGlyph::CompositeGlyph(GlyphSource* font, const util::shared_string& name, const HorizontalMetric& metric,
                               const ComponentList& components)
    : Glyph(font, name, metric), components_(components) {
    markBoundsStale();
}

void CompositeGlyph::write(DataWriter& writer) const {
    writeHeader(writer, -1);
    for (size_t i = 0; i < components_.size(); ++i) {
        uint16_t extraFlags = i + 1 < components_.size() ? GlyphComponent::MORE_COMPONENTS
                              : instructions_            ? GlyphComponent::WE_HAVE_INSTRUCTIONS
                                                         : 0;
        components_[i]->write(writer, extraFlags);
    }
    if (instructions_) writeInstructions(writer);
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
    NestingGuard guard;
    Outline built;
    for (const ComponentPtr& component : components_) {
        component->placeInto(built);
        if (built.numPoints() > limits::maxOutlinePoints) throw tooManyPoints();
    }
    outline_ = built;
    return built;
}

uint16_t CompositeGlyph::componentDepth() const { return figures().componentDepth; }

Exception CompositeGlyph::tooManyPoints() const {
    return Exception("Composite glyph \"" + name() + "\" has more than " +
                     util::shared_string(limits::maxOutlinePoints) + " points");
}

const CompositeGlyph::Figures& CompositeGlyph::figures() const {
    if (figures_) return *figures_;
    NestingGuard guard;
    uint32_t points = 0;
    uint32_t contours = 0;
    uint16_t depth = 0;
    for (const ComponentPtr& component : components_) {
        points += component->glyphNumPoints();
        contours += component->glyphNumContours();
        depth = std::max(depth, component->glyphDepth());
    }
    if (points > limits::maxOutlinePoints) throw tooManyPoints();
    figures_ = Figures{static_cast<uint16_t>(points), static_cast<uint16_t>(contours), depth};
    return *figures_;
}

}  // namespace OpenType
