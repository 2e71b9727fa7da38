#include "opentype/variations/item_variation_store.h"

#include <gtest/gtest.h>

#include "opentype/core/exception.h"
#include "support/bytes.h"
#include "support/variation_tables.h"

namespace {

using OpenType::DataPointer;
using OpenType::ItemVariationStore;
using OpenType::RegionList;
using OpenType::VariationDeltas;
using testing_support::ItemData;

// Two axes. Region 0: the first axis up to its maximum; region 1: the second
// from 0.5 to 1, peaking at 0.75; region 2 is region 0 again, its second
// axis spanning both sides of the default, which readers pass over.
const std::vector<std::vector<testing_support::Span>> regions = {
    {{0, 0x4000, 0x4000}, {0, 0, 0}},
    {{0, 0, 0}, {0x2000, 0x3000, 0x4000}},
    {{0, 0x4000, 0x4000}, {-0x4000, 0x2000, 0x4000}},
};

VariationDeltas deltas(std::initializer_list<std::pair<uint32_t, int32_t>> entries) {
    VariationDeltas result;
    for (const auto& [region, delta] : entries) result.add(region, delta);
    return result;
}

// Data 0: a word and a byte column; data 1: region 2 alone, in bytes.
const testing_support::Bytes store = testing_support::itemVariationStoreBytes(
    regions, {ItemData{{1, 0}, 1, {{-300, 5}, {0, -7}}}, ItemData{{2}, 0, {{9}}}});

TEST(ItemVariationStore, GivesEachDeltaSetByRegionOfTheFont) {
    RegionList list;
    uint32_t unrelated = list.id(OpenType::makeRegion({{0, -0x4000, 0}, {0, 0, 0}}));
    ItemVariationStore read(DataPointer(store.block()), list);
    EXPECT_EQ(unrelated, 0u);
    // Regions 0 and 2 are one region of the font, 1.
    EXPECT_EQ(read.deltas(0x00000), deltas({{2, -300}, {1, 5}}));
    EXPECT_EQ(read.deltas(0x00001), deltas({{1, -7}}));
    EXPECT_EQ(read.deltas(0x10000), deltas({{1, 9}}));
    // Indices the store does not hold, as readers take them: no variation.
    EXPECT_TRUE(read.deltas(0x00002).empty());
    EXPECT_TRUE(read.deltas(0x20000).empty());
}

TEST(ItemVariationStore, ADeltaSetOfAMissingRegionFails) {
    testing_support::Bytes bad = testing_support::itemVariationStoreBytes(regions, {ItemData{{3}, 0, {{1}}}});
    RegionList list;
    EXPECT_THROW(ItemVariationStore(DataPointer(bad.block()), list), OpenType::Exception);
    testing_support::Bytes cut = testing_support::itemVariationStoreBytes(regions, {ItemData{{0}, 1, {{1}, {2}}}});
    auto shortened = util::make_counted<OpenType::MemoryBlock>(cut.data().data(), uint32_t(cut.size() - 1));
    EXPECT_THROW(ItemVariationStore(DataPointer(shortened), list), OpenType::Exception);
}

TEST(ItemVariationStore, AddedItemsFollowTheStoresOwnWithTheRegionsTheyNeed) {
    RegionList list;
    ItemVariationStore read(DataPointer(store.block()), list);
    uint32_t added = list.id(OpenType::makeRegion({{-0x4000, -0x4000, 0}, {0, 0, 0}}));
    std::vector<VariationDeltas> items = {deltas({{added, 40000}, {0, -2}}), deltas({}), deltas({{1, 3}})};
    OpenType::BlockPtr written = read.withItems(items, list);

    ItemVariationStore again(DataPointer(written), list);
    EXPECT_EQ(again.dataCount(), 3);
    EXPECT_EQ(again.deltas(0x00000), read.deltas(0x00000));
    EXPECT_EQ(again.deltas(0x10000), read.deltas(0x10000));
    for (uint32_t inner = 0; inner < items.size(); ++inner) EXPECT_EQ(again.deltas(0x20000 | inner), items[inner]);
}

}  // namespace
