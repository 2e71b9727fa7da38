/*
 * Checks that packed glyph variation data decodes to deltas for each point, and that the encoder's
 * output decodes to what went in. Hand-written bytes test the decoder alone, first with fitting
 * arguments and then with wrong ones. Decoding enters each tuple's region in a RegionList and the
 * tuple carries only its id, so deltas compare equal only between lists that number their regions
 * alike.
 */
#include "opentype/variations/tuple_variations.h"

#include <gtest/gtest.h>

#include "opentype/core/exception.h"
#include "support/bytes.h"

namespace {

using OpenType::DataPointer;
using OpenType::RegionList;
using OpenType::VariationDeltas;
using OpenType::VariationVector;
using testing_support::Bytes;

VariationDeltas in(uint32_t region, int32_t delta) {
    VariationDeltas deltas;
    deltas.add(region, delta);
    return deltas;
}

// One axis, six points. Tuple 1: shared tuple 0 (peak 1), its own points 1
// and 3 (x +5 and -200, y 0); tuple 2: peak 0.5 from 0 to 1, every point,
// x +1 each, y +2 on point 5 only.
const Bytes glyphData = Bytes()
                            .u16(2)
                            .u16(4 + 4 + 10)
                            .u16(10)
                            .u16(0x2000)  // private points, shared tuple 0
                            .u16(10)
                            .u16(0xC000)  // embedded peak, intermediate
                            .i16(0x2000)
                            .i16(0)
                            .i16(0x4000)
                            // tuple 1: points 1, 3 in a byte run; x: a byte and a word; y: zeros
                            .u8(2)
                            .u8(1)
                            .u8(1)
                            .u8(2)
                            .u8(0x00)
                            .u8(5)
                            .u8(0x40)
                            .i16(-200)
                            .u8(0x81)
                            // tuple 2: all points
                            .u8(0x05)
                            .append({1, 1, 1, 1, 1, 1})
                            .u8(0x84)
                            .u8(0x00)
                            .u8(2);

TEST(TupleVariations, DecodesSharedAndIntermediateTuplesWithPackedPoints) {
    RegionList regions;
    // Coordinates are fixed-point numbers with 14 fraction bits, so 0x4000 is 1 and 0x2000 is 0.5.
    std::vector<std::vector<int16_t>> shared = {{0x4000}};
    auto tuples = OpenType::decodeGlyphVariations(DataPointer(glyphData.block()), 6, shared, 1, regions);
    ASSERT_EQ(tuples.size(), 2u);
    EXPECT_EQ(regions.region(tuples[0].region), OpenType::peakRegion({0x4000}));
    EXPECT_EQ(tuples[0].x, (std::vector<int32_t>{0, 5, 0, -200, 0, 0}));
    EXPECT_EQ(tuples[0].y, (std::vector<int32_t>(6, 0)));
    // Points 1 and 3 are named although their y deltas are zero; this list is what tells a point
    // given zero from one the tuple leaves out.
    EXPECT_EQ(tuples[0].named, (std::vector<bool>{false, true, false, true, false, false}));
    // The bytes hold the peak first and then the start and end, while a region holds start, peak,
    // end.
    EXPECT_EQ(regions.region(tuples[1].region), (OpenType::Region{{0, 0x2000, 0x4000}}));
    EXPECT_EQ(tuples[1].x, (std::vector<int32_t>(6, 1)));
    EXPECT_EQ(tuples[1].y, (std::vector<int32_t>{0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(tuples[1].named, std::vector<bool>(6, true));
}

TEST(TupleVariations, DamagedDataFails) {
    RegionList regions;
    // A shared tuple the table does not hold; a point beyond the glyph's.
    EXPECT_THROW(OpenType::decodeGlyphVariations(DataPointer(glyphData.block()), 6, {}, 1, regions),
                 OpenType::Exception);
    EXPECT_THROW(OpenType::decodeGlyphVariations(DataPointer(glyphData.block()), 3, {{0x4000}}, 1, regions),
                 OpenType::Exception);
}

TEST(TupleVariations, EncodedPointsDecodeToTheSameDeltas) {
    RegionList regions;
    uint32_t bold = regions.id(OpenType::peakRegion({0x4000, 0}));
    uint32_t between = regions.id(OpenType::makeRegion({{0x1000, 0x2000, 0x4000}, {0, -0x4000, 0}}));
    std::vector<VariationVector> points(70);
    points[0] = {in(bold, 3), in(between, -1000)};
    // 127 and -128 are the ends of the signed byte range, while the -1000 above needs a word.
    points[68] = {in(between, 127) + in(bold, -128), {}};
    // With point 0 this makes 66 non-zero bold deltas in a row, more than the 64 one packed run
    // can hold.
    for (size_t i = 1; i < 66; ++i) points[i].x = in(bold, int32_t(i));
    OpenType::BlockPtr encoded = OpenType::encodeGlyphVariations(points, regions);
    // Short offsets in the gvar table count two-byte units, so each glyph's data needs an even
    // length.
    EXPECT_EQ(encoded->length() % 2, 0u);

    // Entering the regions in the same order gives them the ids they have in the first list, which
    // the comparison below relies on.
    RegionList again;
    again.id(regions.region(bold));
    again.id(regions.region(between));
    auto tuples = OpenType::decodeGlyphVariations(DataPointer(encoded), 70, {}, 2, again);
    ASSERT_EQ(tuples.size(), 2u);
    std::vector<VariationVector> decoded(70);
    for (const auto& tuple : tuples) {
        for (size_t i = 0; i < 70; ++i) {
            // Zero deltas are added too, so the comparison also relies on an added zero leaving
            // the set equal to an empty one.
            decoded[i].x.add(tuple.region, tuple.x[i]);
            decoded[i].y.add(tuple.region, tuple.y[i]);
        }
    }
    for (size_t i = 0; i < 70; ++i) {
        EXPECT_EQ(decoded[i].x, points[i].x) << i;
        EXPECT_EQ(decoded[i].y, points[i].y) << i;
    }
}

TEST(TupleVariations, PointsThatDoNotMoveGiveNoData) {
    RegionList regions;
    EXPECT_EQ(OpenType::encodeGlyphVariations(std::vector<VariationVector>(6), regions)->length(), 0u);
}

}  // namespace
