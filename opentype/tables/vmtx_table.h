#ifndef OPENTYPE_TABLES_VMTX_TABLE_H
#define OPENTYPE_TABLES_VMTX_TABLE_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/file/font_file.h"
#include "opentype/glyf/glyph_list.h"

namespace OpenType {

class MaxpTable;
class VheaTable;

// The vertical metrics, one entry per glyph, laid out as 'hmtx' is.
class VmtxTable : public Table {
public:
    // Reads numberOfVMetrics ('vhea') full metrics and a side bearing for each
    // further glyph up to numGlyphs ('maxp').
    VmtxTable(FontFile* font, DataPointer data, const VheaTable& vhea, const MaxpTable& maxp);
    ~VmtxTable() override;

    BlockPtr serialise() override;
    Tag tag() const override;

    const std::vector<VerticalMetric>& metrics() const noexcept { return metrics_; }
    // How many entries are written in full.
    uint16_t fullCount() const noexcept { return fullCount_; }

    // Gives each glyph of glyphs past the last entry the advance of its base
    // glyph (bases[0] for the first new glyph, and so on) and a top side
    // bearing that keeps the base's vertical origin; then finds the shortest
    // fullCount again. The glyphs' boxes must be up to date.
    void addGlyphs(const GlyphList& glyphs, const std::vector<GlyphId>& bases);

private:
    std::vector<VerticalMetric> metrics_;
    uint16_t fullCount_;
};

}  // namespace OpenType

#endif
