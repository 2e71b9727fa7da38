#ifndef OPENTYPE_LAYOUT_GSUB_TABLE_H
#define OPENTYPE_LAYOUT_GSUB_TABLE_H

#include "opentype/layout/layout_table.h"

namespace OpenType {

// The glyph substitution table: single, multiple, alternate and ligature
// substitution and the coverage-based context lookups.
class GSUBTable : public LayoutTable {
public:
    GSUBTable(Font* font, const BlockPtr& data);
    Tag tag() const override { return Tag("GSUB"); }
};

// The GSUB subtable of a (lookup type, format) pair, or null for an
// unsupported pair: context formats 1 and 2, extension and reverse chaining
// lookups.
SubtablePtr makeGSUBSubtable(uint16_t lookupType, uint16_t format, DataPointer data, LookupList* lookups, Font* font);

}  // namespace OpenType

#endif
