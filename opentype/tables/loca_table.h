#ifndef OPENTYPE_TABLES_LOCA_TABLE_H
#define OPENTYPE_TABLES_LOCA_TABLE_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/file/font_file.h"

namespace OpenType {

class HeadTable;
class MaxpTable;

// The byte offsets of the glyphs inside 'glyf', one per glyph plus the end of
// the last one. Offsets are held as true byte offsets in either format.
class LocaTable : public Table {
public:
    // Reads numGlyphs + 1 offsets in the format 'head' names. The dependent
    // tables are only read during construction, so references suffice.
    LocaTable(FontFile* font, DataPointer data, const HeadTable& head, const MaxpTable& maxp);
    // An empty table in the short format, filled with addOffset while the
    // glyphs are written, with room for count offsets.
    explicit LocaTable(FontFile* font, uint32_t count = 0);
    ~LocaTable() override;

    BlockPtr serialise() override;
    Tag tag() const override;

    const std::vector<uint32_t>& offsets() const noexcept { return offsets_; }
    // Appends an offset; one above 65535 switches the table to the long
    // format for good.
    void addOffset(uint32_t offset);
    // 0: short offsets (halved, 16 bits), 1: long offsets (32 bits).
    int16_t format() const noexcept { return format_; }

private:
    int16_t format_ = 0;
    std::vector<uint32_t> offsets_;
};

}  // namespace OpenType

#endif
