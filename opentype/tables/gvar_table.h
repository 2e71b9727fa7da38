#ifndef OPENTYPE_TABLES_GVAR_TABLE_H
#define OPENTYPE_TABLES_GVAR_TABLE_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/file/font_file.h"
#include "opentype/variations/variation_deltas.h"

namespace OpenType {

class MaxpTable;
class Glyph;

// The glyph variations, version 1.0. The shared tuples and each glyph's
// variation data are kept as bytes; only the glyph count and the offsets are
// decoded, which is all that adding glyphs needs, and a glyph's variations
// when asked for.
class GvarTable : public Table {
public:
    // Its glyphCount must be numGlyphs ('maxp').
    GvarTable(FontFile* font, DataPointer data, const MaxpTable& maxp);
    ~GvarTable() override;

    // The header, the offsets, the shared tuples and the variation data, in
    // that order.
    BlockPtr serialise() override;
    Tag tag() const override;

    uint16_t glyphCount() const noexcept { return static_cast<uint16_t>(offsets_.size() - 1); }
    // Where each glyph's variation data starts within the data, and where the
    // last one ends: glyphCount + 1 entries.
    const std::vector<uint32_t>& offsets() const noexcept { return offsets_; }

    uint16_t axisCount() const noexcept { return axisCount_; }
    // How each point of glyph index (for a composite one per component),
    // then its four phantom points, moves. In a simple glyph the points that
    // a tuple variation does not name move as their neighbours on the contour
    // make them, each region's share rounded to whole units. With
    // phantomsOnly, the phantom points alone.
    std::vector<VariationVector> glyphVariation(GlyphId index, const Glyph& glyph, RegionList& regions,
                                                bool phantomsOnly = false) const;

    // Adds count glyphs without variation data.
    void addGlyphs(uint16_t count);
    // Adds a glyph with the variation data given (none when empty), whose
    // length must be even.
    void addGlyph(const BlockPtr& variationData);

private:
    uint16_t axisCount_;
    uint16_t sharedTupleCount_;
    uint16_t flags_;
    BlockPtr sharedTuples_;
    std::vector<std::vector<int16_t>> sharedPeaks_;
    std::vector<uint32_t> offsets_;
    BlockPtr variationData_;
    std::vector<BlockPtr> addedData_;
};

}  // namespace OpenType

#endif
