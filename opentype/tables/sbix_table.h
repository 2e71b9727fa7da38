#ifndef OPENTYPE_TABLES_SBIX_TABLE_H
#define OPENTYPE_TABLES_SBIX_TABLE_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/file/font_file.h"

namespace OpenType {

class MaxpTable;

// The bitmaps of every glyph at one size. The glyph data records are kept as
// bytes: offsets[i] to offsets[i + 1] of data is glyph i's.
struct BitmapStrike {
    uint16_t ppem = 0;
    uint16_t ppi = 0;
    std::vector<uint32_t> offsets;
    BlockPtr data;
};

// The standard bitmap graphics table, version 1.
class SbixTable : public Table {
public:
    // Reads numGlyphs ('maxp') glyph data records from each strike.
    SbixTable(FontFile* font, DataPointer data, const MaxpTable& maxp);
    ~SbixTable() override;

    // The header, then each strike with its offsets and its data.
    BlockPtr serialise() override;
    Tag tag() const override;

    uint16_t flags() const noexcept { return flags_; }
    const std::vector<BitmapStrike>& strikes() const noexcept { return strikes_; }

    // Adds count glyphs without bitmaps to every strike.
    void addGlyphs(uint16_t count);

private:
    uint16_t flags_;
    std::vector<BitmapStrike> strikes_;
};

}  // namespace OpenType

#endif
