#ifndef OPENTYPE_TABLES_GVAR_TABLE_H
#define OPENTYPE_TABLES_GVAR_TABLE_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/file/font_file.h"

namespace OpenType {

class MaxpTable;

// The glyph variations, version 1.0. The shared tuples and each glyph's
// variation data are kept as bytes; only the glyph count and the offsets are
// decoded, which is all that adding glyphs needs.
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
    std::vector<uint32_t> offsets_;
    BlockPtr variationData_;
    std::vector<BlockPtr> addedData_;
};

}  // namespace OpenType

#endif
