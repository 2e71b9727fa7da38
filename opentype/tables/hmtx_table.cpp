/*
 * Holds one metric per glyph, either read with the counts from 'hhea' and 'maxp' or collected from
 * the glyphs. fullCount_ says how many entries are written with an advance of their own.
 */
#include "opentype/tables/hmtx_table.h"

#include "opentype/glyf/glyph.h"
#include "opentype/tables/hhea_table.h"
#include "opentype/tables/long_metrics.h"
#include "opentype/tables/maxp_table.h"

namespace OpenType {

HmtxTable::HmtxTable(FontFile* font, DataPointer data, const HheaTable& hhea, const MaxpTable& maxp)
    : Table(font),
      metrics_(readLongMetrics<HorizontalMetric>(data, hhea.numberOfHMetrics(), maxp.numGlyphs(), "horizontal")),
      fullCount_(hhea.numberOfHMetrics()) {
    if (!data.atEnd()) owner_->warn("Table extends beyond data");
}

HmtxTable::HmtxTable(FontFile* font, const GlyphList& glyphs, HheaTable& hhea) : Table(font) {
    // The shared advance of the last entries needs a last entry.
    if (glyphs.empty()) throw Exception("Cannot build an 'hmtx' table without glyphs");
    metrics_.reserve(glyphs.size());
    for (const GlyphPtr& glyph : glyphs) metrics_.push_back(glyph->metric());
    fullCount_ = shortestFullCount(metrics_);
    // A reader finds the end of the full entries by this count, so 'hhea' must carry the same
    // value.
    hhea.setNumberOfHMetrics(fullCount_);
}

HmtxTable::~HmtxTable() = default;

BlockPtr HmtxTable::serialise() { return writeLongMetrics(metrics_, fullCount_); }

Tag HmtxTable::tag() const { return Tag("hmtx"); }

HorizontalMetric HmtxTable::metric(GlyphId glyph) const {
    // Glyphs past the end get the last metric, so metrics_ must not be empty.
    return glyph < metrics_.size() ? metrics_[glyph] : metrics_.back();
}

}  // namespace OpenType
