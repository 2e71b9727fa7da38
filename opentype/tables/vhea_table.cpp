/*
 * Reads and writes the vertical header and recomputes its summary values from the glyphs. The line
 * and caret metrics pass through as uninterpreted bytes, while the advance, bearing, extent and
 * metric count fields are replaced by updateFromGlyphs(). That call belongs before serialise(),
 * which writes the fields as they stand, and after the vertical metrics are final.
 */
#include "opentype/tables/vhea_table.h"

#include <algorithm>

#include "opentype/glyf/glyph.h"
#include "opentype/tables/vmtx_table.h"

namespace OpenType {

namespace {

constexpr uint32_t vheaVersion10 = 0x00010000;
constexpr uint32_t vheaVersion11 = 0x00011000;
// 4 for the version, 6 and 14 for the two byte blocks, and 2 for each of the six other fields.
constexpr uint32_t vheaLength = 36;
constexpr uint32_t lineMetricsLength = 6;
constexpr uint32_t caretMetricsLength = 14;

}  // namespace

VheaTable::VheaTable(FontFile* font, DataPointer data) : Table(font) {
    version_ = data.readUInt32();
    if (version_ != vheaVersion10 && version_ != vheaVersion11)
        throw Exception("Unknown table version number " + util::shared_string(version_, 16));
    lineMetrics_ = data.readBlock(lineMetricsLength);
    advanceHeightMax_ = data.readUInt16();
    minTopSideBearing_ = data.readInt16();
    minBottomSideBearing_ = data.readInt16();
    yMaxExtent_ = data.readInt16();
    caretMetrics_ = data.readBlock(caretMetricsLength);
    int16_t metricDataFormat = data.readInt16();
    // Only format 0 gets past here, which is why serialise() can write a constant 0.
    if (metricDataFormat != 0)
        throw Exception("Unknown metric data format: " + util::shared_string(int32_t(metricDataFormat)));
    numberOfVMetrics_ = data.readUInt16();
}

VheaTable::~VheaTable() = default;

BlockPtr VheaTable::serialise() {
    auto block = util::make_counted<MemoryBlock>();
    block->reserve(vheaLength);
    DataWriter out(block);
    out.writeUInt32(version_);
    out.writeBlock(lineMetrics_);
    out.writeUInt16(advanceHeightMax_);
    out.writeInt16(minTopSideBearing_);
    out.writeInt16(minBottomSideBearing_);
    out.writeInt16(yMaxExtent_);
    out.writeBlock(caretMetrics_);
    out.writeInt16(0);  // metricDataFormat
    out.writeUInt16(numberOfVMetrics_);
    return block;
}

Tag VheaTable::tag() const { return Tag("vhea"); }

// vmtx must hold a metric for each glyph, in the same order as glyphs.
void VheaTable::updateFromGlyphs(const GlyphList& glyphs, const VmtxTable& vmtx) {
    numberOfVMetrics_ = vmtx.fullCount();
    advanceHeightMax_ = 0;
    int16_t minTop = INT16_MAX, minBottom = INT16_MAX, maxExtent = INT16_MIN;
    bool anyOutline = false;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const VerticalMetric& metric = vmtx.metrics()[i];
        advanceHeightMax_ = std::max(advanceHeightMax_, metric.advanceHeight);
        // An empty glyph counts towards the largest advance above, but has no box to take bearings
        // or an extent from.
        if (glyphs[i]->isEmpty()) continue;
        const BoundingBox& box = glyphs[i]->bounds();
        int16_t height = static_cast<int16_t>(box.yMax - box.yMin);
        minTop = std::min(minTop, metric.topSideBearing);
        // For an advance of 1000, a top bearing of 100 and a height of 700, the bottom bearing is
        // 200 and the extent 800.
        minBottom = std::min(minBottom, static_cast<int16_t>(metric.advanceHeight - metric.topSideBearing - height));
        maxExtent = std::max(maxExtent, static_cast<int16_t>(metric.topSideBearing + height));
        anyOutline = true;
    }
    // Without any outline the starting limits, such as INT16_MAX, would otherwise end up in the
    // font.
    minTopSideBearing_ = anyOutline ? minTop : 0;
    minBottomSideBearing_ = anyOutline ? minBottom : 0;
    yMaxExtent_ = anyOutline ? maxExtent : 0;
}

}  // namespace OpenType
