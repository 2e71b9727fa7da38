/*
 * Chooses the class that decodes a GSUB subtable from its lookup type and format. The table passes
 * this factory to its LayoutTable base, and pairs without a class give null.
 */
#include "opentype/gsub/gsub_table.h"

#include "opentype/gsub/gsub_lookups.h"
#include "opentype/layout/context_lookup.h"

namespace OpenType {

GSUBTable::GSUBTable(LayoutFont* font, const BlockPtr& data)
    : LayoutTable(font, data, {makeGSUBSubtable, 7}, {5, 6, 7}) {}

SubtablePtr makeGSUBSubtable(uint16_t lookupType, uint16_t format, DataPointer data, LookupList* lookups,
                             LayoutFont* font) {
    // Context subtables need the lookup list because their records run other lookups by index; the
    // constructors below take no list.
    if (lookupType == 5 || lookupType == 6) return makeContextSubtable(lookupType == 6, format, data, lookups, font);
    switch (subtableKind(lookupType, format)) {
        case subtableKind(1, 1):
            return util::make_counted<SingleSubstitutionFormat1>(data, font);
        case subtableKind(1, 2):
            return util::make_counted<SingleSubstitutionFormat2>(data, font);
        case subtableKind(2, 1):
            return util::make_counted<MultipleSubstitution>(data, font);
        case subtableKind(3, 1):
            return util::make_counted<AlternateSubstitution>(data, font);
        case subtableKind(4, 1):
            return util::make_counted<LigatureSubstitution>(data, font);
        default:
            return nullptr;
    }
}

}  // namespace OpenType
