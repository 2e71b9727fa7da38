/*
 * Writes the same 8 bytes for any font: a 32-bit version of 1, then a signature count and flags
 * that are both zero.
 */
#include "opentype/tables/dsig_table.h"

namespace OpenType {

DSIGTable::DSIGTable(FontFile* font) : Table(font) {}

DSIGTable::~DSIGTable() = default;

BlockPtr DSIGTable::serialise() {
    auto block = util::make_counted<MemoryBlock>();
    DataWriter out(block);
    out.writeUInt32(1);  // version
    out.writeUInt16(0);  // numSignatures
    out.writeUInt16(0);  // flags
    return block;
}

Tag DSIGTable::tag() const { return Tag("DSIG"); }

}  // namespace OpenType
