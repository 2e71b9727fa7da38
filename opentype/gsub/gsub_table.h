#ifndef OPENTYPE_GSUB_GSUB_TABLE_H
#define OPENTYPE_GSUB_GSUB_TABLE_H

#include "opentype/layout/layout_table.h"

namespace OpenType {

// The glyph substitution table: single, multiple, alternate and ligature
// substitution and the context lookups.
class GSUBTable : public LayoutTable {
public:
    GSUBTable(LayoutFont* font, const BlockPtr& data);
    Tag tag() const override { return Tag("GSUB"); }
};

// The GSUB subtable of a (lookup type, format) pair, or null for an
// unsupported pair: reverse chaining lookups, and in classic layout mode
// context formats 1 and 2. Extension subtables are followed by the lookup.
SubtablePtr makeGSUBSubtable(uint16_t lookupType, uint16_t format, DataPointer data, LookupList* lookups,
                             LayoutFont* font);

}  // namespace OpenType

#endif
