#ifndef OPENTYPE_GPOS_GPOS_TABLE_H
#define OPENTYPE_GPOS_GPOS_TABLE_H

#include <cstdint>

#include "opentype/core/memory_block.h"
#include "opentype/layout/layout_table.h"

namespace OpenType {

// The glyph positioning table: single and pair adjustment, mark-to-base,
// mark-to-ligature and mark-to-mark attachment and the context lookups.
class GPOSTable : public LayoutTable {
public:
    GPOSTable(LayoutFont* font, const BlockPtr& data);
    Tag tag() const override { return Tag("GPOS"); }
};

// The GPOS subtable of a (lookup type, format) pair, or null for an
// unsupported pair: cursive attachment, and in classic layout mode context
// formats 1 and 2. Extension subtables are followed by the lookup.
SubtablePtr makeGPOSSubtable(uint16_t lookupType, uint16_t format, DataPointer data, LookupList* lookups,
                             LayoutFont* font);

}  // namespace OpenType

#endif
