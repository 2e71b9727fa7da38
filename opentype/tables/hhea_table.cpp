/*
 * Decodes the horizontal header, writes it back and recomputes the extremes that depend on glyphs.
 * During updateFromGlyphs each glyph calls back into includeAdvance or includeMetrics, which
 * adjust the stored values. The metric count is not touched there: building 'hmtx' from glyphs
 * sets it, so that has to happen before this table is serialised.
 */
#include "opentype/tables/hhea_table.h"

#include "opentype/glyf/glyph.h"

namespace OpenType {

namespace {

constexpr uint32_t hheaVersion = 0x00010000;
// A 4-byte version, ten 16-bit fields, 8 reserved bytes and two more 16-bit fields: 4 + 20 + 8 + 4
// = 36.
constexpr uint32_t hheaLength = 36;

}  // namespace

HheaTable::HheaTable(FontFile* font, DataPointer data) : Table(font) {
    uint32_t version = data.readUInt32();
    if (version != hheaVersion) throw Exception("Unknown table version number " + util::shared_string(version, 16));
    ascender_ = data.readInt16();
    descender_ = data.readInt16();
    lineGap_ = data.readInt16();
    advanceWidthMax_ = data.readUInt16();
    minLeftSideBearing_ = data.readInt16();
    minRightSideBearing_ = data.readInt16();
    xMaxExtent_ = data.readInt16();
    caretSlopeRise_ = data.readInt16();
    caretSlopeRun_ = data.readInt16();
    caretOffset_ = data.readInt16();
    data.readUInt64();  // the four reserved values, skipped as one checked read
    metricDataFormat_ = data.readInt16();
    if (metricDataFormat_ != 0)
        throw Exception("Unknown metric data format: " + util::shared_string(int32_t(metricDataFormat_)));
    numberOfHMetrics_ = data.readUInt16();
}

HheaTable::~HheaTable() = default;

BlockPtr HheaTable::serialise() {
    auto block = util::make_counted<MemoryBlock>();
    block->reserve(hheaLength);
    DataWriter out(block);
    out.writeUInt32(hheaVersion);
    out.writeInt16(ascender_);
    out.writeInt16(descender_);
    out.writeInt16(lineGap_);
    out.writeUInt16(advanceWidthMax_);
    out.writeInt16(minLeftSideBearing_);
    out.writeInt16(minRightSideBearing_);
    out.writeInt16(xMaxExtent_);
    out.writeInt16(caretSlopeRise_);
    out.writeInt16(caretSlopeRun_);
    out.writeInt16(caretOffset_);
    out.writeUInt64(0);  // the four reserved values
    out.writeInt16(metricDataFormat_);
    out.writeUInt16(numberOfHMetrics_);
    return block;
}

Tag HheaTable::tag() const { return Tag("hhea"); }

// Leaves metricsIncluded_ alone, so a font of empty glyphs still gets zero bearings and extent.
void HheaTable::includeAdvance(uint16_t advanceWidth) {
    if (advanceWidth > advanceWidthMax_) advanceWidthMax_ = advanceWidth;
}

void HheaTable::includeMetrics(uint16_t advanceWidth, int16_t leftSideBearing, int16_t rightSideBearing,
                               int16_t extent) {
    includeAdvance(advanceWidth);
    if (leftSideBearing < minLeftSideBearing_) minLeftSideBearing_ = leftSideBearing;
    if (rightSideBearing < minRightSideBearing_) minRightSideBearing_ = rightSideBearing;
    if (extent > xMaxExtent_) xMaxExtent_ = extent;
    metricsIncluded_ = true;
}

void HheaTable::updateFromGlyphs(const GlyphList& glyphs) {
    advanceWidthMax_ = 0;
    // The opposite limits let the first outline set these values. An empty glyph with advance 600
    // and an outline with advance 500, bearings 40 and 30 and extent 470 give 600, 40, 30 and 470.
    minLeftSideBearing_ = minRightSideBearing_ = 32767;
    xMaxExtent_ = -32768;
    metricsIncluded_ = false;
    for (const GlyphPtr& glyph : glyphs) glyph->updateHhea(*this);
    // advanceWidthMax_ needs no such reset, as it starts from 0.
    if (!metricsIncluded_) minLeftSideBearing_ = minRightSideBearing_ = xMaxExtent_ = 0;
}

}  // namespace OpenType
