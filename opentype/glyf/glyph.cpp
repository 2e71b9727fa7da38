/*
 * Supplies what all glyphs share, with default answers that describe a glyph without an outline.
 * Decoding leaves the box marked stale, and the first refreshBounds() replaces it with what
 * measureOutline() finds, by default from points(). The head and hhea reports and bearingShift()
 * refresh before they use the box, so a derived class changes their figures by overriding the
 * virtual queries.
 */
#include "opentype/glyf/glyph.h"

#include <cstdint>

#include "opentype/glyf/glyph_receivers.h"
#include "opentype/glyf/record_bytes.h"

namespace OpenType {

Glyph::Glyph(const util::shared_string& name, const HorizontalMetric& metric)
    : name_(name), bounds_{0, 0, 0, 0}, metric_(metric), boundsStale_(false) {}

Glyph::Glyph(const util::shared_string& name, const HorizontalMetric& metric, DataPointer& data) : Glyph(name, metric) {
    // These values are replaced before any report uses them, but the reads must stay: they move
    // data past the box to the bytes that come after it.
    bounds_.xMin = data.readInt16();
    bounds_.yMin = data.readInt16();
    bounds_.xMax = data.readInt16();
    bounds_.yMax = data.readInt16();
    boundsStale_ = true;
}

Glyph::~Glyph() = default;

void Glyph::write(DataWriter&) {}

void Glyph::updateMaxp(GlyphStatisticsReceiver& maxp) { maxp.includeGlyphStatistics(0, 0, 0, 0, 0, 0, 1); }

void Glyph::updateHead(GlyphBoundsReceiver& head) {
    refreshBounds();
    if (!isEmpty()) head.includeBounds(bounds_.xMin, bounds_.yMin, bounds_.xMax, bounds_.yMax);
}

void Glyph::updateHhea(GlyphMetricsReceiver& hhea) {
    refreshBounds();
    // An empty glyph counts only towards the advance, so its zero box cannot affect the other
    // extremes.
    if (isEmpty()) {
        hhea.includeAdvance(metric_.advanceWidth);
        return;
    }
    // With xMin 50, xMax 450, advance 500 and left side bearing 60, the width is 400, the right
    // side bearing 500 - 60 - 400 = 40 and the extent 460.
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
    static_assert(headerSize == 5 * sizeof(int16_t), "numberOfContours and four coordinates");
    RecordBytes<headerSize> header;
    // The cast keeps the bit pattern of negative fields: -1 contours goes out as 0xFFFF.
    for (int16_t field : {numberOfContours, box.xMin, box.yMin, box.xMax, box.yMax})
        header.put16(static_cast<uint16_t>(field));
    header.writeTo(writer);
}

}  // namespace OpenType
