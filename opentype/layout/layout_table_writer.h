#ifndef OPENTYPE_LAYOUT_LAYOUT_TABLE_WRITER_H
#define OPENTYPE_LAYOUT_LAYOUT_TABLE_WRITER_H

#include <cstdint>
#include <optional>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/tag.h"

namespace OpenType {

// What a 'GSUB' or 'GPOS' table is written with beyond what it holds.
struct LayoutAdditions {
    // A lookup put into the LookupList at index; the lookups from there on
    // move up by one, and every reference to them with them.
    struct Lookup {
        uint16_t index = 0;
        uint16_t type = 0;
        uint16_t flag = 0;
        // Each subtable whole: it points at nothing outside its bytes.
        std::vector<BlockPtr> subtables;
        // Written when the flag asks for a mark filtering set.
        uint16_t markFilteringSet = 0;
    };
    // Lookups (indices in the enlarged list) that every feature of the tag
    // runs too, also where feature variations substitute the feature. With
    // addWhereMissing, language systems that have no feature of the tag get
    // one, a single new feature record that they share.
    struct Feature {
        Tag tag;
        std::vector<uint16_t> lookups;
        bool addWhereMissing = false;
    };

    std::optional<Lookup> lookup;
    std::vector<Feature> features;

    bool empty() const { return !lookup && features.empty(); }
};

// The lookup types whose subtables hold lookup indices, by table.
struct LookupKinds {
    uint16_t context;
    uint16_t chainingContext;
    uint16_t extension;
};

// The table with the additions. Lookup subtables are kept as the bytes they
// span, only the lookup indices in context rules rewritten; everything else
// that the table references is rewritten, shared structures staying shared.
// Offsets that would not fit are resolved by moving lookups behind extension
// subtables. Throws when the table cannot be read or laid out.
BlockPtr writeLayoutTable(const BlockPtr& table, const LayoutAdditions& additions, const LookupKinds& kinds);

}  // namespace OpenType

#endif
