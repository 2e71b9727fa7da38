#ifndef OPENTYPE_TABLES_METRICS_VARIATIONS_TABLE_H
#define OPENTYPE_TABLES_METRICS_VARIATIONS_TABLE_H

#include <cstdint>
#include <optional>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/file/font_file.h"
#include "opentype/variations/item_variation_store.h"

namespace OpenType {

// 'HVAR' or 'VVAR', version 1.0: an item variation store and delta-set index
// maps, the first of which gives each glyph the delta set of its advance.
// Only that mapping is decoded, and the store when a glyph's deltas are asked
// for; the rest is kept as the bytes read.
class MetricsVariationsTable : public Table {
public:
    MetricsVariationsTable(FontFile* font, const Tag& tag, DataPointer data);
    ~MetricsVariationsTable() override;

    // The bytes read, unless glyphs were added: then those bytes with the new
    // advance mapping (and the new store, if any) after them and the header
    // pointing at them. What they replace stays behind, unreferenced, so that
    // no other structure moves.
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
    // Maps every glyph of the glyphCount the font had, and then each new
    // glyph to a delta set of its own, made from advances (advances[0] for
    // glyph glyphCount, and so on) in a new item variation data of the store.
    void addGlyphs(uint16_t glyphCount, const std::vector<VariationDeltas>& advances, RegionList& regions);

    // The store, decoded on first use with its regions joining regions.
    const ItemVariationStore& store(RegionList& regions);
    // How the advance of a glyph of the font as read varies.
    VariationDeltas advanceDeltas(GlyphId glyph, RegionList& regions);

private:
    void mapOldGlyphs(uint16_t glyphCount);

    Tag tag_;
    BlockPtr bytes_;
    uint32_t storeOffset_;
    std::optional<ItemVariationStore> store_;
    BlockPtr newStore_;
    std::vector<uint32_t> advanceMapping_;
    bool glyphsAdded_ = false;
};

}  // namespace OpenType

#endif
