/*
 * Checks the horizontal header that HheaTable decodes, updates and writes. Inputs and expected
 * outputs both come from hheaBytes with selected fields changed. The include operations only ever
 * move an extreme outwards: advances and extents upwards, side bearings downwards.
 */
#include "opentype/tables/hhea_table.h"

#include <gtest/gtest.h>

#include "support/table_fixtures.h"

namespace {

using OpenType::HheaTable;
using testing_support::blockBytes;
using testing_support::hheaBytes;
using testing_support::HheaFields;
using testing_support::thrownMessage;

constexpr std::nullptr_t noFont = nullptr;

TEST(HheaTable, RejectsUnknownVersionsAndMetricFormats) {
    HheaFields version2;
    version2.version = 0x00020000;
    HheaFields format1;
    format1.metricDataFormat = 1;
    EXPECT_EQ(thrownMessage([&] { HheaTable(noFont, hheaBytes(version2).pointer()); }),
              "Unknown table version number 20000");
    EXPECT_EQ(thrownMessage([&] { HheaTable(noFont, hheaBytes(format1).pointer()); }), "Unknown metric data format: 1");
}

// The expected bytes leave the reserved field at its default, so 0x1234 must not survive the round
// trip. The changed metric count shows that the setter reaches the output.
TEST(HheaTable, WritesWhatItReadWithReservedValuesCleared) {
    HheaFields reserved;
    reserved.reserved = 0x1234;
    reserved.numberOfHMetrics = 12;
    HheaTable hhea(noFont, hheaBytes(reserved).pointer());
    EXPECT_EQ(hhea.numberOfHMetrics(), 12);
    hhea.setNumberOfHMetrics(7);
    HheaFields expected;
    expected.numberOfHMetrics = 7;
    EXPECT_EQ(blockBytes(hhea.serialise()), hheaBytes(expected).data());
}

TEST(HheaTable, IncludeOperationsMoveTheExtremes) {
    // Stored: advanceWidthMax 2100, minLsb -40, minRsb -30, xMaxExtent 2000.
    HheaTable hhea(noFont, hheaBytes().pointer());
    hhea.includeAdvance(1000);
    EXPECT_EQ(hhea.advanceWidthMax(), 2100);
    // Read as a signed 16-bit value, 40000 would be -25536 and lose against 2100.
    hhea.includeAdvance(40000);  // above the signed range: compared unsigned
    EXPECT_EQ(hhea.advanceWidthMax(), 40000);
    // The arguments are advance, left bearing, right bearing and extent. Only the advance and the
    // right bearing go beyond the stored values here.
    hhea.includeMetrics(50000, -10, -60, 1500);
    EXPECT_EQ(hhea.advanceWidthMax(), 50000);
    EXPECT_EQ(hhea.minLeftSideBearing(), -40);
    EXPECT_EQ(hhea.minRightSideBearing(), -60);
    EXPECT_EQ(hhea.xMaxExtent(), 2000);
    // Now the other two move: -50 is below -40 and 2500 above 2000. Together the two calls show
    // each value both moving and holding.
    hhea.includeMetrics(10, -50, 0, 2500);
    EXPECT_EQ(hhea.advanceWidthMax(), 50000);
    EXPECT_EQ(hhea.minLeftSideBearing(), -50);
    EXPECT_EQ(hhea.minRightSideBearing(), -60);
    EXPECT_EQ(hhea.xMaxExtent(), 2500);
}

}  // namespace
