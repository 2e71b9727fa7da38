#ifndef OPENTYPE_LAYOUT_LOOKUP_INDEX_PATCHING_H
#define OPENTYPE_LAYOUT_LOOKUP_INDEX_PATCHING_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/layout/layout_table_writer.h"

namespace OpenType {

// Where a lookup's subtables are in its table, their type seen through
// extension subtables.
struct SubtablePlace {
    uint16_t type;
    uint32_t offset;
};

// The subtables of the lookup table at offset in table, each followed through
// an extension subtable to the subtable it holds.
std::vector<SubtablePlace> lookupSubtables(const BlockPtr& table, uint32_t lookupOffset, const LookupKinds& kinds);

// Rewrites, in copy (the bytes of table from `start` on), every lookup index
// of the lookup records of the context and chaining context subtables of
// format 1 to 3 among subtables: an index from `inserted` on moves up by one.
// Records that several subtables or rule sets share are rewritten once.
void patchLookupIndices(const BlockPtr& table, const BlockPtr& copy, uint32_t start,
                        const std::vector<SubtablePlace>& subtables, const LookupKinds& kinds, uint16_t inserted);

}  // namespace OpenType

#endif
