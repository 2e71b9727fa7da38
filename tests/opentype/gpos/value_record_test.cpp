#include "opentype/gpos/value_record.h"

#include <gtest/gtest.h>

#include "opentype/core/exception.h"
#include "support/bytes.h"

namespace {

using OpenType::ValueRecord;
using testing_support::Bytes;

TEST(ValueRecord, ReadsTheFieldsItsFormatSelects) {
    struct Case {
        uint16_t format;
        Bytes bytes;
        int16_t xPlacement, yPlacement, xAdvance, yAdvance;
        uint32_t size;
    } cases[] = {
        {0x0000, Bytes(), 0, 0, 0, 0, 0},
        {0x0005, Bytes().i16(-30).i16(120), -30, 0, 120, 0, 4},
        {0x000F, Bytes().i16(1).i16(2).i16(3).i16(4), 1, 2, 3, 4, 8},
        // Four device offsets after the advance: skipped, not followed.
        {0x00F4, Bytes().i16(120).u16(0x7777).u16(0x7777).u16(0x7777).u16(0x7777), 0, 0, 120, 0, 10},
        // Bits above the device bits take no room.
        {0xFF02, Bytes().i16(-9), 0, -9, 0, 0, 2},
    };
    for (const Case& c : cases) {
        // A marker after the record shows where the cursor stops.
        OpenType::DataPointer data = Bytes().append(c.bytes).u16(0xBEEF).pointer();
        // The constructor moves data forward, so the offset and marker checks have to follow it.
        // Format 0x0005 has two bits set, which gives two fields and an offset of 4.
        ValueRecord record(c.format, data);
        EXPECT_EQ(record.xPlacement(), c.xPlacement) << std::hex << c.format;
        EXPECT_EQ(record.yPlacement(), c.yPlacement) << std::hex << c.format;
        EXPECT_EQ(record.xAdvance(), c.xAdvance) << std::hex << c.format;
        EXPECT_EQ(record.yAdvance(), c.yAdvance) << std::hex << c.format;
        EXPECT_EQ(data.offset(), c.size) << std::hex << c.format;
        EXPECT_EQ(data.readUInt16(), 0xBEEF);
    }
}

TEST(ValueRecord, ATruncatedRecordFailsEvenInItsDeviceOffsets) {
    for (uint16_t format : {0x0001, 0x0004, 0x0010, 0x0084}) {
        // Adding 1 leaves a single byte, too few for even one field or device offset.
        OpenType::DataPointer data = Bytes().u16(5).pointer() + 1;
        EXPECT_THROW(ValueRecord record(format, data), OpenType::Exception) << std::hex << format;
    }
    // The advance and one device offset fit; the next offset does not.
    OpenType::DataPointer data = Bytes().u16(120).u16(0).pointer();
    EXPECT_THROW(ValueRecord record(0x00F4, data), OpenType::Exception) << "10 bytes needed, 4 present";
}

}  // namespace

namespace {

TEST(ValueRecordArray, FindsTheDeviceTablesOfTheNumberedRecordFromItsBase) {
    // From offset 2 of the table on: a count, then pairs of a glyph and a
    // record of format 0x0075 (x placement, x advance, then the device
    // offsets of x placement, y placement and x advance).
    OpenType::DataPointer base = Bytes()
                                     .u16(0xAAAA)
                                     .u16(2)
                                     .u16(7)
                                     .i16(1)
                                     .i16(2)
                                     .u16(0)
                                     .u16(0)
                                     .u16(0x30)
                                     .u16(8)
                                     .i16(3)
                                     .i16(4)
                                     .u16(0x40)
                                     .u16(0x50)
                                     .u16(0x60)
                                     .pointer() +
                                 2;
    OpenType::ValueRecordArray records(0x0075, base, base + 4, 12);
    OpenType::ValueDevices first = records.devices(0);
    EXPECT_EQ(first.xPlacement, 0u);
    EXPECT_EQ(first.yPlacement, 0u);
    EXPECT_EQ(first.xAdvance, 2u + 0x30);
    OpenType::ValueDevices second = records.devices(1);
    EXPECT_EQ(second.xPlacement, 2u + 0x40);
    EXPECT_EQ(second.yPlacement, 2u + 0x50);
    EXPECT_EQ(second.xAdvance, 2u + 0x60);
}

}  // namespace
