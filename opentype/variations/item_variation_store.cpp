/*
 * Decodes an item variation store into region ids and the layout of each item variation data,
 * while the delta rows stay in the table's bytes until asked for. The constructor enters the
 * store's regions in a shared RegionList and checks the bounds of each data, which lets a lookup
 * go straight to its row. A lookup returns deltas keyed by those shared ids, and withItems takes
 * deltas keyed the same way to write a new store with one more item variation data at its end. The
 * same RegionList must therefore serve reading and writing.
 */
#include "opentype/variations/item_variation_store.h"

#include <algorithm>
#include <map>

#include "opentype/core/exception.h"

namespace OpenType {

namespace {

constexpr uint16_t storeFormat = 1;
// wordDeltaCount: the count of the wide deltas, which lead each row, and
// whether they are 32-bit (the others 16-bit) rather than 16-bit (8-bit).
constexpr uint16_t longWordsFlag = 0x8000;
constexpr uint16_t wordCountMask = 0x7FFF;
// Item count, wordDeltaCount and region index count, two bytes each; the region indices and then
// the rows follow.
constexpr uint32_t itemDataHeaderSize = 6;

int32_t readDelta(DataPointer& row, bool wide, bool longWords) {
    if (wide) return longWords ? row.readInt32() : row.readInt16();
    return longWords ? row.readInt16() : row.readInt8();
}

}  // namespace

ItemVariationStore::ItemVariationStore(DataPointer store, RegionList& regions) {
    // A separate cursor, because the offsets read through it count from the start of the store.
    DataPointer header = store;
    uint16_t format = header.readUInt16();
    if (format != storeFormat)
        throw Exception("Unknown item variation store format " + util::shared_string(uint32_t(format)));
    DataPointer regionList = store + header.readUInt32();
    axisCount_ = regionList.readUInt16();
    uint16_t regionCount = regionList.readUInt16();
    regionIds_.reserve(regionCount);
    for (uint16_t i = 0; i < regionCount; ++i) {
        std::vector<AxisSpan> spans(axisCount_);
        for (AxisSpan& span : spans) {
            span.start = regionList.readInt16();
            span.peak = regionList.readInt16();
            span.end = regionList.readInt16();
        }
        // Position i holds the shared id of the store's region i, which is how region indices in
        // the item data are translated later.
        regionIds_.push_back(regions.id(makeRegion(std::move(spans))));
    }
    uint16_t dataCount = header.readUInt16();
    data_.reserve(dataCount);
    for (uint16_t i = 0; i < dataCount; ++i) data_.push_back(readItemData(store + header.readUInt32()));
}

ItemVariationStore::ItemData ItemVariationStore::readItemData(DataPointer data) const {
    // Keeps the start before the reads below advance data; row positions and the copy in withItems
    // count from it.
    ItemData item{data, 0, 0, false, {}, 0, 0};
    item.itemCount = data.readUInt16();
    uint16_t wordDeltaCount = data.readUInt16();
    item.wordCount = wordDeltaCount & wordCountMask;
    item.longWords = (wordDeltaCount & longWordsFlag) != 0;
    uint16_t regionIndexCount = data.readUInt16();
    // Without this the count of narrow deltas below would go negative.
    if (item.wordCount > regionIndexCount) throw Exception("Item variation data with more wide deltas than regions");
    for (uint16_t i = 0; i < regionIndexCount; ++i) {
        uint16_t index = data.readUInt16();
        if (index >= regionIds_.size())
            throw Exception("Item variation data refers to region " + util::shared_string(uint32_t(index)) + " of " +
                            util::shared_string(uint32_t(regionIds_.size())));
        item.regionIndexes.push_back(index);
    }
    uint32_t narrowSize = item.longWords ? 2 : 1;
    // Wide deltas take twice the narrow size. Three regions with one wide delta make rows of 2 + 1
    // + 1 = 4 bytes, or 8 with long words.
    item.rowSize = item.wordCount * narrowSize * 2 + (regionIndexCount - item.wordCount) * narrowSize;
    item.length = itemDataHeaderSize + 2u * regionIndexCount + item.rowSize * item.itemCount;
    if (uint64_t(item.start.offset()) + item.length > item.start.block()->length())
        throw Exception("Item variation data beyond the table");
    return item;
}

VariationDeltas ItemVariationStore::deltas(uint32_t index) const {
    uint32_t outer = index >> 16, inner = index & 0xFFFF;
    VariationDeltas deltas;
    // An index outside the store yields no deltas rather than an error.
    if (outer >= data_.size() || inner >= data_[outer].itemCount) return deltas;
    const ItemData& item = data_[outer];
    // With three regions and 4-byte rows, inner index 2 starts at 6 + 6 + 8 = 20 bytes into the
    // data.
    DataPointer row =
        item.start + (itemDataHeaderSize + 2u * uint32_t(item.regionIndexes.size()) + item.rowSize * inner);
    for (size_t i = 0; i < item.regionIndexes.size(); ++i)
        deltas.add(regionIds_[item.regionIndexes[i]], readDelta(row, i < item.wordCount, item.longWords));
    return deltas;
}

BlockPtr ItemVariationStore::withItems(const std::vector<VariationDeltas>& items, const RegionList& regions) const {
    // The store's own regions keep their indices; others follow them.
    std::vector<uint32_t> storeRegions = regionIds_;
    // Maps each region id the new items use to its index in the store. The map's order fixes the
    // columns, so the index list and the rows below must both walk it.
    std::map<uint32_t, uint16_t> used;
    for (const VariationDeltas& item : items) {
        for (const auto& entry : item.entries()) {
            auto own = std::find(storeRegions.begin(), storeRegions.end(), entry.first);
            if (own == storeRegions.end()) own = storeRegions.insert(storeRegions.end(), entry.first);
            used.emplace(entry.first, static_cast<uint16_t>(own - storeRegions.begin()));
        }
    }
    // Indices cast to 16 bits above may have wrapped by now, but then this throws before anything
    // is written.
    if (storeRegions.size() > 0xFFFF) throw Exception("Too many variation regions for an item variation store");
    bool longWords = false;
    // One delta outside 16 bits, such as 40000, makes every delta of the new data 32-bit.
    for (const VariationDeltas& item : items)
        for (const auto& entry : item.entries()) longWords |= entry.second < INT16_MIN || entry.second > INT16_MAX;

    auto block = util::make_counted<MemoryBlock>();
    DataWriter out(block);
    uint32_t dataCount = uint32_t(data_.size()) + 1;
    uint32_t regionListOffset = 2 + 4 + 2 + 4 * dataCount;
    out.writeUInt16(storeFormat);
    out.writeUInt32(regionListOffset);
    out.writeUInt16(static_cast<uint16_t>(dataCount));
    // The first data follows the region list: its 4-byte header and 6 bytes per axis of each
    // region. New regions must have axisCount_ axes, or this offset would not match what is
    // written.
    uint32_t offset = regionListOffset + 4 + 6u * axisCount_ * uint32_t(storeRegions.size());
    for (const ItemData& item : data_) {
        out.writeUInt32(offset);
        offset += item.length;
    }
    out.writeUInt32(offset);
    out.writeUInt16(axisCount_);
    out.writeUInt16(static_cast<uint16_t>(storeRegions.size()));
    for (uint32_t id : storeRegions) {
        for (const AxisSpan& span : regions.region(id)) {
            out.writeInt16(span.start);
            out.writeInt16(span.peak);
            out.writeInt16(span.end);
        }
    }
    // Old data can be copied unchanged because their region indices still name the same regions;
    // the order must be that of the offsets above.
    for (const ItemData& item : data_) out.writeBytes(DataPointer(item.start).readBytes(item.length), item.length);
    out.writeUInt16(static_cast<uint16_t>(items.size()));
    // Every column counts as wide, so rows have no narrow part: 16-bit deltas, or 32-bit with the
    // flag.
    out.writeUInt16(static_cast<uint16_t>(used.size() | (longWords ? longWordsFlag : 0)));
    out.writeUInt16(static_cast<uint16_t>(used.size()));
    for (const auto& region : used) out.writeUInt16(region.second);
    for (const VariationDeltas& item : items) {
        for (const auto& region : used) {
            int32_t delta = item.at(region.first);
            if (longWords) {
                out.writeInt32(delta);
            } else {
                out.writeInt16(static_cast<int16_t>(delta));
            }
        }
    }
    return block;
}

}  // namespace OpenType
