/*
 * Ties the GPOS table to its subtable classes: the table hands makeGPOSSubtable to the layout
 * table base, and that function picks a class from lookup type and format together, each object
 * then reading itself from data in its constructor.
 */
#include "opentype/gpos/gpos_table.h"

#include "opentype/gpos/cursive_attachment.h"
#include "opentype/gpos/mark_attachment.h"
#include "opentype/gpos/pair_positioning.h"
#include "opentype/gpos/single_positioning.h"
#include "opentype/layout/context_lookup.h"
#include "opentype/layout/layout_font.h"

namespace OpenType {

GPOSTable::GPOSTable(LayoutFont* font, const BlockPtr& data)
    : LayoutTable(font, data, {makeGPOSSubtable, 9}, {7, 8, 9}) {}

SubtablePtr makeGPOSSubtable(uint16_t lookupType, uint16_t format, DataPointer data, LookupList* lookups,
                             LayoutFont* font) {
    // Types 7 and 8 go first, whatever their format: they share one reader, told apart by the
    // flag, and it alone is given the lookup list.
    if (lookupType == 7 || lookupType == 8) return makeContextSubtable(lookupType == 8, format, data, lookups, font);
    switch (subtableKind(lookupType, format)) {
        case subtableKind(1, 1):
            return util::make_counted<SinglePositioningFormat1>(data, font);
        case subtableKind(1, 2):
            return util::make_counted<SinglePositioningFormat2>(data, font);
        case subtableKind(2, 1):
            return util::make_counted<PairPositioningFormat1>(data, font);
        case subtableKind(2, 2):
            return util::make_counted<PairPositioningFormat2>(data, font);
        case subtableKind(3, 1):
            // When the font's policy leaves cursive attachment out, the answer is null, the same
            // as for an unknown pair below.
            if (!font->layoutPolicy().readsCursiveAttachment) return nullptr;
            return util::make_counted<CursiveAttachment>(data, font);
        case subtableKind(4, 1):
            return util::make_counted<MarkToBasePositioning>(data, font, false);
        case subtableKind(5, 1):
            return util::make_counted<MarkToLigaturePositioning>(data, font);
        case subtableKind(6, 1):
            return util::make_counted<MarkToBasePositioning>(data, font, true);
        default:
            return nullptr;
    }
}

}  // namespace OpenType
