#ifndef OPENTYPE_TABLES_METRICS_VARIATIONS_TABLE_H
#define OPENTYPE_TABLES_METRICS_VARIATIONS_TABLE_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/file/font_file.h"

namespace OpenType {

// 'HVAR' or 'VVAR', version 1.0: an item variation store and delta-set index
// maps, the first of which gives each glyph the delta set of its advance.
// Only that mapping is decoded; the rest is kept as the bytes read.
class MetricsVariationsTable : public Table {
public:
    MetricsVariationsTable(FontFile* font, const Tag& tag, DataPointer data);
    ~MetricsVariationsTable() override;

    // The bytes read, unless glyphs were added: then those bytes with the new
    // advance mapping after them and the header pointing at it. The mapping
    // read before stays behind, unreferenced, so that no other structure
    // moves.
    BlockPtr serialise() override;
    Tag tag() const override;

    // Each mapped glyph's advance delta set, as outer index << 16 | inner
    // index; glyphs past the end take the last entry. Empty when the table
    // has no advance mapping: then glyph i has the delta set (0, i).
    const std::vector<uint32_t>& advanceMapping() const noexcept { return advanceMapping_; }

    // Maps every glyph of the glyphCount the font had, and then each new glyph
    // to the delta set of its base glyph (bases[0] for glyph glyphCount, and
    // so on).
    void addGlyphs(uint16_t glyphCount, const std::vector<GlyphId>& bases);

private:
    Tag tag_;
    BlockPtr bytes_;
    std::vector<uint32_t> advanceMapping_;
    bool glyphsAdded_ = false;
};

}  // namespace OpenType

#endif
