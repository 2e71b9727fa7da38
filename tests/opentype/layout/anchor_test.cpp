/*
 * Checks the decoding of anchor tables built byte by byte: coordinates and contour point come from
 * one call, device table positions from a second, and the delta set index from a third. Device
 * positions are counted from the start of the block, not of the anchor. Bad formats and missing
 * coordinates throw, while missing device offsets do not.
 */
#include "opentype/layout/anchor.h"

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::readAnchor;
using testing_support::Bytes;

TEST(Anchor, EachFormatGivesItsCoordinatesAndContourPoint) {
    struct Case {
        Bytes bytes;
        int16_t contourPoint;
    } cases[] = {
        {Bytes().u16(1).i16(-250).i16(700), -1},
        {Bytes().u16(2).i16(-250).i16(700).u16(7), 7},
        // The device table offsets of format 3 are not followed.
        {Bytes().u16(3).i16(-250).i16(700).u16(0x7777).u16(0x7777), -1},
    };
    for (const Case& c : cases) {
        auto anchor = readAnchor(c.bytes.pointer());
        EXPECT_EQ(anchor.x(), -250);
        EXPECT_EQ(anchor.y(), 700);
        EXPECT_EQ(anchor.contourPoint(), c.contourPoint);
    }
}

TEST(Anchor, Format3FindsItsDeviceTablesInTheTable) {
    // At offset 2 of the table: an x device 10 bytes on, no y device.
    OpenType::DataPointer data = Bytes().u16(0xAAAA).u16(3).i16(5).i16(6).u16(10).u16(0).pointer() + 2;
    // The stored offset 10 counts from the anchor, which starts at 2, so x is 2 + 10 = 12 in the
    // block. A stored 0 means no table and has to stay 0 rather than become 2.
    OpenType::AnchorDevices devices = OpenType::readAnchorDevices(data);
    EXPECT_EQ(devices.x, 12u);
    EXPECT_EQ(devices.y, 0u);
    // A table too short for the offsets has none, as before they were read;
    // other formats have none.
    Bytes shortened = Bytes().u16(3).i16(5).i16(6);
    // The contour point 10 lies where format 3 keeps its x offset, so the format has to be checked
    // before those bytes are taken for a device.
    Bytes contourPoint = Bytes().u16(2).i16(5).i16(6).u16(10).u16(10);
    for (const Bytes& bytes : {shortened, contourPoint}) {
        readAnchor(bytes.pointer());
        EXPECT_EQ(OpenType::readAnchorDevices(bytes.pointer()).x, 0u);
    }
}

TEST(Anchor, OnlyAVariationIndexTableNamesADeltaSet) {
    Bytes table = Bytes().u16(0).u16(2).u16(5).u16(0x8000).u16(12).u16(14).u16(0x0002);
    // The words at 2 are 2, 5 and 0x8000. The last marks a variation index, and the first two
    // become the high and low halves of the result.
    EXPECT_EQ(OpenType::readVariationIndexAt(table.block(), 2), 0x00020005u);
    // Hinting deltas; a table cut short.
    EXPECT_EQ(OpenType::readVariationIndexAt(table.block(), 8), OpenType::Anchor::noVariation);
    // The third word would start at byte 14, where the block ends; that gives no variation instead
    // of an exception.
    EXPECT_EQ(OpenType::readVariationIndexAt(table.block(), 10), OpenType::Anchor::noVariation);
}

TEST(Anchor, ReadsAtTheGivenPositionWithoutMovingTheCaller) {
    OpenType::DataPointer data = Bytes().u16(0xAAAA).u16(1).i16(5).i16(6).pointer() + 2;
    auto anchor = readAnchor(data);
    EXPECT_EQ(anchor.x(), 5);
    EXPECT_EQ(data.offset(), 2u);
}

TEST(Anchor, Errors) {
    for (uint16_t format : {0, 4}) {
        EXPECT_EQ(
            testing_support::thrownMessage([&] { readAnchor(Bytes().u16(format).u16(0).u16(0).u16(0).pointer()); }),
            "Invalid anchor format " + std::to_string(format));
    }
    // Format 1 stops before y, format 2 before its contour point.
    EXPECT_THROW(readAnchor(Bytes().u16(1).i16(5).pointer()), OpenType::Exception);
    EXPECT_THROW(readAnchor(Bytes().u16(2).i16(5).i16(6).pointer()), OpenType::Exception);
}

}  // namespace
