#include "opentype/variations/variation_deltas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "opentype/core/limits.h"

namespace {

using OpenType::Location;
using OpenType::Region;

// Two axes: the first rising from 0 to its peak at 0.5 and falling to 0 at 1,
// the second not limiting the region.
const Region tent = OpenType::makeRegion({{0, 0x2000, 0x4000}, {0, 0, 0}});

TEST(RegionScalar, RisesToThePeakAndFallsToTheEnds) {
    struct Case {
        Location location;
        double scalar;
    };
    const Case cases[] = {
        {{0, 0}, 0},      {{0x1000, 0}, 0.5}, {{0x2000, 0x4000}, 1}, {{0x3000, -0x4000}, 0.5},
        {{0x4000, 0}, 0}, {{-0x1000, 0}, 0},  {{0x2000}, 1},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(OpenType::scalarAt(tent, c.location), c.scalar);
}

TEST(RegionScalar, MultipliesOverTheAxesThatLimitIt) {
    Region corner = OpenType::peakRegion({0x4000, -0x4000});
    EXPECT_DOUBLE_EQ(OpenType::scalarAt(corner, {0x2000, -0x1000}), 0.125);
    EXPECT_DOUBLE_EQ(OpenType::scalarAt(corner, {0x4000, 0}), 0);
    EXPECT_EQ(OpenType::peakOf(corner), (Location{0x4000, -0x4000}));
}

// Deltas scaled by their regions' influence, summed, rounded as instancers
// round: halves up.
TEST(VariationDeltasAtLocation, SumTheScaledDeltasOfTheirRegions) {
    OpenType::RegionList regions;
    uint32_t first = regions.id(tent);
    uint32_t second = regions.id(OpenType::peakRegion({0, 0x4000}));
    OpenType::VariationDeltas deltas;
    deltas.add(first, 11);
    deltas.add(second, -4);
    EXPECT_DOUBLE_EQ(OpenType::deltaAt(deltas, regions, {0x1000, 0x2000}), 3.5);
    EXPECT_EQ(OpenType::roundedDelta(3.5), 4);
    EXPECT_EQ(OpenType::roundedDelta(-3.5), -3);
    EXPECT_EQ(OpenType::roundedDelta(-3.6), -4);
}

// Deltas that a crafted font piles up saturate instead of overflowing: sums,
// differences (a negated 32-bit minimum too) and roundings.
TEST(VariationDeltas, SaturateFarBeyondRealFonts) {
    constexpr int32_t most = OpenType::limits::maxVariationDelta;
    OpenType::VariationDeltas deltas;
    for (int i = 0; i < 4; ++i) deltas.add(0, INT32_MAX);
    EXPECT_EQ(deltas.at(0), most);
    OpenType::VariationDeltas lowest;
    lowest.add(1, INT32_MIN);
    OpenType::VariationDeltas negated = OpenType::VariationDeltas() - lowest;
    EXPECT_EQ(negated.at(1), most);
    EXPECT_EQ((OpenType::VariationDeltas() - deltas - deltas).at(0), -most);
    EXPECT_EQ(OpenType::roundedDelta(-4.2e9), -most);
    EXPECT_EQ(OpenType::roundedDelta(std::nan("")), 0);
}

}  // namespace
