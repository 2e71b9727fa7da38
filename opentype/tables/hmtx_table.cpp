#include "opentype/tables/hmtx_table.h"

#include "opentype/font/font.h"
#include "opentype/tables/hhea_table.h"
#include "opentype/tables/maxp_table.h"

namespace OpenType {

HmtxTable::HmtxTable(Font* font, DataPointer data, const HheaTable& hhea, const MaxpTable& maxp) : Table(font) {
    uint16_t fullCount = hhea.numberOfHMetrics();
    if (fullCount == 0) throw Exception("Invalid number of full horizontal metrics: 0");
    uint16_t glyphCount = maxp.numGlyphs();
    if (glyphCount < fullCount) throw Exception("More horizontal metrics than glyphs");
    metrics_.reserve(glyphCount);
    for (uint16_t i = 0; i < fullCount; ++i) {
        HorizontalMetric metric;
        metric.advanceWidth = data.readUInt16();
        metric.leftSideBearing = data.readInt16();
        metrics_.push_back(metric);
    }
    HorizontalMetric shared = metrics_.back();
    for (uint16_t i = fullCount; i < glyphCount; ++i) {
        shared.leftSideBearing = data.readInt16();
        metrics_.push_back(shared);
    }
    if (!data.atEnd()) owner_->warn("Table extends beyond data");
}

HmtxTable::~HmtxTable() = default;

BlockPtr HmtxTable::serialise() {
    uint16_t fullCount = fullMetricCount();
    auto block = util::make_counted<MemoryBlock>();
    block->reserve(uint32_t(fullCount) * 2 + uint32_t(metrics_.size()) * 2);
    DataWriter out(block);
    for (size_t i = 0; i < metrics_.size(); ++i) {
        if (i < fullCount) out.writeUInt16(metrics_[i].advanceWidth);
        out.writeInt16(metrics_[i].leftSideBearing);
    }
    return block;
}

Tag HmtxTable::tag() const { return Tag("hmtx"); }

HorizontalMetric HmtxTable::metric(GlyphId glyph) const {
    return glyph < metrics_.size() ? metrics_[glyph] : metrics_.back();
}

uint16_t HmtxTable::fullMetricCount() const {
    size_t start = metrics_.size() - 1;
    while (start > 0 && metrics_[start - 1].advanceWidth == metrics_[start].advanceWidth) --start;
    return static_cast<uint16_t>(start + 1);
}

}  // namespace OpenType
