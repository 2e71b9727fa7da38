/*
 * Checks that MaxpTable accepts only its full version, writes its fields back and raises its glyph
 * maxima. maxpBytes takes the glyph count and fills the other fields with small distinct numbers,
 * so a value that lands in the wrong field shows up in the byte comparison.
 */
#include "opentype/tables/maxp_table.h"

#include <gtest/gtest.h>

#include "support/table_fixtures.h"

namespace {

using OpenType::MaxpTable;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::maxpBytes;
using testing_support::thrownMessage;

constexpr std::nullptr_t noFont = nullptr;

TEST(MaxpTable, AcceptsOnlyVersionOne) {
    // Version 0.5, the six-byte form for CFF outlines.
    Bytes version05 = Bytes().u32(0x00005000).u16(3);
    EXPECT_EQ(thrownMessage([&] { MaxpTable(noFont, version05.pointer()); }),
              "Unknown maxp table version number: 5000");
}

TEST(MaxpTable, WritesItsFirst32BytesBack) {
    // Four bytes follow the 32 of the table; the output must not contain them.
    MaxpTable maxp(noFont, Bytes(maxpBytes(300)).zeros(4).pointer());
    EXPECT_EQ(maxp.numGlyphs(), 300);
    EXPECT_EQ(blockBytes(maxp.serialise()), maxpBytes(300).data());
}

TEST(MaxpTable, GlyphStatisticsRaiseOnlyTheGlyphMaxima) {
    // Stored: maxPoints 2, maxContours 3, maxCompositePoints 4,
    // maxCompositeContours 5, interpreter fields 6 to 11,
    // maxSizeOfInstructions 12, maxComponentElements 13, maxComponentDepth 14.
    MaxpTable maxp(noFont, maxpBytes(7).pointer());
    // The arguments follow the field order from points to depth, without the interpreter fields.
    // Contours 1 and elements 12 are below the stored 3 and 13 and leave them alone. Points 40000
    // would be negative as a signed value, so the comparison has to be unsigned.
    maxp.includeGlyphStatistics(40000, 1, 5, 5, 100, 12, 15);
    Bytes expected = Bytes().u32(0x00010000).u16(7).u16(40000).u16(3).u16(5).u16(5);
    for (uint16_t value = 6; value <= 11; ++value) expected.u16(value);
    expected.u16(100).u16(13).u16(15);
    EXPECT_EQ(blockBytes(maxp.serialise()), expected.data());
}

}  // namespace
