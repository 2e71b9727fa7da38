#include "opentype/gpos/gpos_table.h"

#include "opentype/gpos/mark_attachment.h"
#include "opentype/gpos/pair_positioning.h"
#include "opentype/gpos/single_positioning.h"
#include "opentype/layout/context_lookup.h"

namespace OpenType {

namespace {

constexpr uint32_t kind(uint16_t lookupType, uint16_t format) { return uint32_t(lookupType) << 16 | format; }

}  // namespace

GPOSTable::GPOSTable(LayoutFont* font, const BlockPtr& data) : LayoutTable(font, data, {makeGPOSSubtable, 9}) {}

SubtablePtr makeGPOSSubtable(uint16_t lookupType, uint16_t format, DataPointer data, LookupList* lookups,
                             LayoutFont* font) {
    if (lookupType == 7 || lookupType == 8) return makeContextSubtable(lookupType == 8, format, data, lookups, font);
    switch (kind(lookupType, format)) {
        case kind(1, 1):
            return util::make_counted<SinglePositioningFormat1>(data, font);
        case kind(1, 2):
            return util::make_counted<SinglePositioningFormat2>(data, font);
        case kind(2, 1):
            return util::make_counted<PairPositioningFormat1>(data, font);
        case kind(2, 2):
            return util::make_counted<PairPositioningFormat2>(data, font);
        case kind(4, 1):
            return util::make_counted<MarkToBasePositioning>(data, font, false);
        case kind(5, 1):
            return util::make_counted<MarkToLigaturePositioning>(data, font);
        case kind(6, 1):
            return util::make_counted<MarkToBasePositioning>(data, font, true);
        default:
            return nullptr;
    }
}

}  // namespace OpenType
