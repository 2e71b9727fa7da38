#ifndef OPENTYPE_TABLES_CMAP_TABLE_H
#define OPENTYPE_TABLES_CMAP_TABLE_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/file/font_file.h"
#include "opentype/tables/cmap_subtable.h"
#include "util/counted_ptr.h"

namespace OpenType {

// The handle a lookup returns: the keys of a subtable and the subtable
// itself, shared with its table.
struct CmapEncodingRecord {
    CmapEncodingRecord(FontFile* font, const CmapSubtablePtr& subtable);

    uint16_t platformID;
    uint16_t encodingID;
    // The low 16 bits of the subtable's language.
    uint16_t language;
    FontFile* font;
    CmapSubtablePtr subtable;
};

// The decoded 'cmap' table: its subtables in ascending order of platform,
// encoding and language, each key at most once.
class CmapTable : public Table {
public:
    // Mappings to glyph indices from glyphCount on are dropped with a warning.
    CmapTable(FontFile* font, DataPointer data, uint32_t glyphCount);
    ~CmapTable() override;

    BlockPtr serialise() override;
    Tag tag() const override;

    const std::vector<CmapSubtablePtr>& subtables() const noexcept { return subtables_; }

    // The subtable with exactly these keys; null when there is none unless
    // required, which makes that an error.
    util::counted_ptr<CmapEncodingRecord> findSubtable(uint16_t platformID, uint16_t encodingID, uint16_t language,
                                                       bool required);
    // A new empty subtable of format 4 or 12, entered at its place in the key
    // order.
    CmapSubtablePtr addSubtable(uint16_t platformID, uint16_t encodingID, uint16_t language, uint16_t format);

private:
    FontFile* font_;
    std::vector<CmapSubtablePtr> subtables_;
};

}  // namespace OpenType

#endif
