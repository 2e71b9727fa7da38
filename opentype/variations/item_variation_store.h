#ifndef OPENTYPE_VARIATIONS_ITEM_VARIATION_STORE_H
#define OPENTYPE_VARIATIONS_ITEM_VARIATION_STORE_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/variations/variation_deltas.h"

namespace OpenType {

// An item variation store ('GDEF', 'HVAR', 'VVAR'): variation regions and
// the delta sets that refer to them, found by an outer and an inner index.
// The headers are decoded at once, each delta set when asked for.
class ItemVariationStore {
public:
    static constexpr uint32_t noVariation = 0xFFFFFFFF;

    // store points at the store; its regions join the font's list.
    ItemVariationStore(DataPointer store, RegionList& regions);

    uint16_t axisCount() const noexcept { return axisCount_; }
    // The delta set of outer index << 16 | inner index; none for an index
    // the store does not hold, as readers take it.
    VariationDeltas deltas(uint32_t index) const;

    // The store as read with one more item variation data after the others,
    // holding one delta set per entry of items (numbered in the font's
    // region list), and the regions they need added to the store's. Its
    // outer index is the number of data the store held.
    BlockPtr withItems(const std::vector<VariationDeltas>& items, const RegionList& regions) const;
    uint16_t dataCount() const noexcept { return static_cast<uint16_t>(data_.size()); }

private:
    struct ItemData {
        DataPointer start;
        uint16_t itemCount;
        uint16_t wordCount;
        bool longWords;
        std::vector<uint16_t> regionIndexes;
        uint32_t rowSize;
        uint32_t length;
    };
    ItemData readItemData(DataPointer data) const;

    uint16_t axisCount_ = 0;
    // The font's number for each region of the store.
    std::vector<uint32_t> regionIds_;
    std::vector<ItemData> data_;
};

}  // namespace OpenType

#endif
