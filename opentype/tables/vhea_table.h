#ifndef OPENTYPE_TABLES_VHEA_TABLE_H
#define OPENTYPE_TABLES_VHEA_TABLE_H

#include <cstdint>

#include "opentype/core/memory_block.h"
#include "opentype/file/font_file.h"
#include "opentype/glyf/glyph_list.h"

namespace OpenType {

class VmtxTable;

// The vertical header, versions 1.0 and 1.1. Only the glyph-derived extremes
// and numberOfVMetrics change, when glyphs are added; everything else is
// written back as read.
class VheaTable : public Table {
public:
    // Decodes the 36-byte table at data; later bytes are ignored.
    VheaTable(FontFile* font, DataPointer data);
    ~VheaTable() override;

    BlockPtr serialise() override;
    Tag tag() const override;

    uint16_t advanceHeightMax() const noexcept { return advanceHeightMax_; }
    int16_t minTopSideBearing() const noexcept { return minTopSideBearing_; }
    int16_t minBottomSideBearing() const noexcept { return minBottomSideBearing_; }
    int16_t yMaxExtent() const noexcept { return yMaxExtent_; }
    uint16_t numberOfVMetrics() const noexcept { return numberOfVMetrics_; }

    // Takes numberOfVMetrics from vmtx, which holds an entry for each glyph,
    // and recomputes the extremes: the advance over every glyph, the side
    // bearings and the extent over the glyphs with an outline (0 when none has
    // one). The glyphs' boxes must be up to date.
    void updateFromGlyphs(const GlyphList& glyphs, const VmtxTable& vmtx);

private:
    uint32_t version_;
    // ascent, descent and lineGap: nothing here reads them.
    BlockPtr lineMetrics_;
    uint16_t advanceHeightMax_;
    int16_t minTopSideBearing_;
    int16_t minBottomSideBearing_;
    int16_t yMaxExtent_;
    // The caret slope and offset and the four reserved values.
    BlockPtr caretMetrics_;
    uint16_t numberOfVMetrics_;
};

}  // namespace OpenType

#endif
