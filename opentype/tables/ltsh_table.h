#ifndef OPENTYPE_TABLES_LTSH_TABLE_H
#define OPENTYPE_TABLES_LTSH_TABLE_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/file/font_file.h"
#include "opentype/glyf/glyph_list.h"

namespace OpenType {

class MaxpTable;

// The linear threshold table, version 0: for each glyph the size in pixels
// per em from which its advance scales linearly.
class LTSHTable : public Table {
public:
    // Its numGlyphs must be that of 'maxp'.
    LTSHTable(FontFile* font, DataPointer data, const MaxpTable& maxp);
    ~LTSHTable() override;

    BlockPtr serialise() override;
    Tag tag() const override;

    const std::vector<uint8_t>& thresholds() const noexcept { return thresholds_; }

    // Gives each glyph of glyphs past the last threshold the largest threshold
    // among its components; a glyph without components scales linearly at
    // every size (1).
    void addGlyphs(const GlyphList& glyphs);

private:
    std::vector<uint8_t> thresholds_;
};

}  // namespace OpenType

#endif
