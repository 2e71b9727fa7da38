#ifndef OPENTYPE_TABLES_HMTX_TABLE_H
#define OPENTYPE_TABLES_HMTX_TABLE_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/file/font_file.h"
#include "opentype/glyf/glyph_list.h"

namespace OpenType {

class HheaTable;
class MaxpTable;

// The horizontal metrics, one entry per glyph. Never empty: decoding needs at
// least one full metric and the rebuild at least one glyph.
class HmtxTable : public Table {
public:
    // Reads numberOfHMetrics ('hhea') full metrics and a side bearing for each
    // further glyph up to numGlyphs ('maxp'). The dependent tables are only
    // read during construction, so references suffice.
    HmtxTable(FontFile* font, DataPointer data, const HheaTable& hhea, const MaxpTable& maxp);
    // Takes every glyph's metric and stores the shortest numberOfHMetrics that
    // describes them in hhea. An empty glyph list is an error.
    HmtxTable(FontFile* font, const GlyphList& glyphs, HheaTable& hhea);
    ~HmtxTable() override;

    BlockPtr serialise() override;
    Tag tag() const override;

    // The entry of the glyph; glyphs beyond the end share the last entry.
    HorizontalMetric metric(GlyphId glyph) const;
    const std::vector<HorizontalMetric>& metrics() const noexcept { return metrics_; }

private:
    std::vector<HorizontalMetric> metrics_;
    // How many entries are written in full: the count 'hhea' holds for this
    // table, so that the two always agree when written.
    uint16_t fullCount_;
};

}  // namespace OpenType

#endif
