/*
 * Checks that readAnchor decodes anchor formats 1 to 3 from a given position, leaves the caller's
 * pointer alone and throws on an unknown format or truncated data.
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
        // Only format 2 carries a contour point; -1 stands for none.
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

TEST(Anchor, ReadsAtTheGivenPositionWithoutMovingTheCaller) {
    // The two leading bytes would be an invalid format, so a read from the start of the data would
    // fail.
    OpenType::DataPointer data = Bytes().u16(0xAAAA).u16(1).i16(5).i16(6).pointer() + 2;
    auto anchor = readAnchor(data);
    EXPECT_EQ(anchor.x(), 5);
    EXPECT_EQ(data.offset(), 2u);
}

TEST(Anchor, Errors) {
    // These are the values on either side of the valid formats. Enough bytes follow for the
    // coordinates, so the error comes from the format and not from the bounds check.
    for (uint16_t format : {0, 4}) {
        EXPECT_EQ(
            testing_support::thrownMessage([&] { readAnchor(Bytes().u16(format).u16(0).u16(0).u16(0).pointer()); }),
            "Invalid anchor format " + std::to_string(format));
    }
    // Format 1 needs 6 bytes and has 4; format 2 needs 8 and has 6.
    EXPECT_THROW(readAnchor(Bytes().u16(1).i16(5).pointer()), OpenType::Exception);
    EXPECT_THROW(readAnchor(Bytes().u16(2).i16(5).i16(6).pointer()), OpenType::Exception);
}

}  // namespace
