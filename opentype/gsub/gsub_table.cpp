#include "opentype/gsub/gsub_table.h"

#include "opentype/layout/context_lookup.h"
#include "opentype/gsub/gsub_lookups.h"

namespace OpenType {

namespace {

constexpr uint32_t kind(uint16_t lookupType, uint16_t format) { return uint32_t(lookupType) << 16 | format; }

}  // namespace

GSUBTable::GSUBTable(LayoutFont* font, const BlockPtr& data) : LayoutTable(font, data, {makeGSUBSubtable, 7}) {}

SubtablePtr makeGSUBSubtable(uint16_t lookupType, uint16_t format, DataPointer data, LookupList* lookups,
                             LayoutFont* font) {
    if (lookupType == 5 || lookupType == 6) return makeContextSubtable(lookupType == 6, format, data, lookups, font);
    switch (kind(lookupType, format)) {
        case kind(1, 1):
            return util::make_counted<SingleSubstitutionFormat1>(data, font);
        case kind(1, 2):
            return util::make_counted<SingleSubstitutionFormat2>(data, font);
        case kind(2, 1):
            return util::make_counted<MultipleSubstitution>(data, font);
        case kind(3, 1):
            return util::make_counted<AlternateSubstitution>(data, font);
        case kind(4, 1):
            return util::make_counted<LigatureSubstitution>(data, font);
        default:
            return nullptr;
    }
}

}  // namespace OpenType
