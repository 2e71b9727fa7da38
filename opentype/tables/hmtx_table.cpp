#include "opentype/tables/hmtx_table.h"

#include "opentype/font/font.h"
#include "opentype/glyf/glyph.h"
#include "opentype/tables/hhea_table.h"
#include "opentype/tables/maxp_table.h"

namespace OpenType {

namespace {

// The first entry of the final run of equal advance widths, plus one: the
// entries after it can share its advance.
uint16_t shortestFullCount(const std::vector<HorizontalMetric>& metrics) {
    size_t start = metrics.size() - 1;
    while (start > 0 && metrics[start - 1].advanceWidth == metrics[start].advanceWidth) --start;
    return static_cast<uint16_t>(start + 1);
}

}  // namespace

HmtxTable::HmtxTable(Font* font, DataPointer data, const HheaTable& hhea, const MaxpTable& maxp)
    : Table(font), fullCount_(hhea.numberOfHMetrics()) {
    if (fullCount_ == 0) throw Exception("Invalid number of full horizontal metrics: 0");
    uint16_t glyphCount = maxp.numGlyphs();
    if (glyphCount < fullCount_) throw Exception("More horizontal metrics than glyphs");
    metrics_.reserve(glyphCount);
    for (uint16_t i = 0; i < fullCount_; ++i) {
        HorizontalMetric metric;
        metric.advanceWidth = data.readUInt16();
        metric.leftSideBearing = data.readInt16();
        metrics_.push_back(metric);
    }
    HorizontalMetric shared = metrics_.back();
    for (uint16_t i = fullCount_; i < glyphCount; ++i) {
        shared.leftSideBearing = data.readInt16();
        metrics_.push_back(shared);
    }
    if (!data.atEnd()) owner_->warn("Table extends beyond data");
}

HmtxTable::HmtxTable(Font* font, const GlyphList& glyphs, HheaTable& hhea) : Table(font) {
    // The shared advance of the last entries needs a last entry.
    if (glyphs.empty()) throw Exception("Cannot build an 'hmtx' table without glyphs");
    metrics_.reserve(glyphs.size());
    for (const GlyphPtr& glyph : glyphs) metrics_.push_back(glyph->metric());
    fullCount_ = shortestFullCount(metrics_);
    hhea.setNumberOfHMetrics(fullCount_);
}

HmtxTable::~HmtxTable() = default;

BlockPtr HmtxTable::serialise() {
    auto block = util::make_counted<MemoryBlock>();
    block->reserve(uint32_t(fullCount_) * 2 + uint32_t(metrics_.size()) * 2);
    DataWriter out(block);
    for (size_t i = 0; i < metrics_.size(); ++i) {
        if (i < fullCount_) out.writeUInt16(metrics_[i].advanceWidth);
        out.writeInt16(metrics_[i].leftSideBearing);
    }
    return block;
}

Tag HmtxTable::tag() const { return Tag("hmtx"); }

HorizontalMetric HmtxTable::metric(GlyphId glyph) const {
    return glyph < metrics_.size() ? metrics_[glyph] : metrics_.back();
}

}  // namespace OpenType
