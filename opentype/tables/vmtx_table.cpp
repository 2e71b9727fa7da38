#include "opentype/tables/vmtx_table.h"

#include "opentype/glyf/glyph.h"
#include "opentype/tables/long_metrics.h"
#include "opentype/tables/maxp_table.h"
#include "opentype/tables/vhea_table.h"

namespace OpenType {

VmtxTable::VmtxTable(FontFile* font, DataPointer data, const VheaTable& vhea, const MaxpTable& maxp)
    : Table(font),
      metrics_(readLongMetrics<VerticalMetric>(data, vhea.numberOfVMetrics(), maxp.numGlyphs(), "vertical")),
      fullCount_(vhea.numberOfVMetrics()) {
    if (!data.atEnd()) owner_->warn("Table extends beyond data");
}

VmtxTable::~VmtxTable() = default;

BlockPtr VmtxTable::serialise() { return writeLongMetrics(metrics_, fullCount_); }

Tag VmtxTable::tag() const { return Tag("vmtx"); }

void VmtxTable::addGlyphs(const GlyphList& glyphs, const std::vector<GlyphId>& bases) {
    size_t first = metrics_.size();
    for (size_t i = first; i < glyphs.size(); ++i) {
        GlyphId base = bases[i - first];
        VerticalMetric metric = metrics_[base];
        // The top of the base's box lies topSideBearing below the vertical
        // origin; the new glyph's top lies as far above or below it.
        metric.topSideBearing =
            static_cast<int16_t>(metric.topSideBearing + glyphs[base]->bounds().yMax - glyphs[i]->bounds().yMax);
        metrics_.push_back(metric);
    }
    fullCount_ = shortestFullCount(metrics_);
}

}  // namespace OpenType
