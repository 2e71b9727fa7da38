/*
 * Checks that LocaTable converts glyph offsets between their stored form and plain byte offsets.
 * Format 0 stores halves in 16 bits and format 1 stores full 32-bit values. Decoding keeps the
 * given format, while a table filled through addOffset picks its own.
 */
#include "opentype/tables/loca_table.h"

#include <gtest/gtest.h>

#include "support/metric_tables.h"

namespace {

using OpenType::LocaTable;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::decodeLoca;

constexpr std::nullptr_t noFont = nullptr;

TEST(LocaTable, ShortOffsetsAreUnsignedHalves) {
    Bytes bytes = Bytes().u16(0).u16(0x10).u16(0x8000).u16(0xFFFF);
    // Three glyphs need four offsets, the last marking the end of the data. The stored 0x8000
    // doubles to 65536; read as signed it would be negative.
    LocaTable loca = decodeLoca(bytes, 0, 3);
    EXPECT_EQ(loca.offsets(), (std::vector<uint32_t>{0, 32, 65536, 131070}));
    // Decoded offsets above 65535 don't force the long form, unlike offsets added one by one.
    EXPECT_EQ(loca.format(), 0);
    EXPECT_EQ(blockBytes(loca.serialise()), bytes.data());
}

TEST(LocaTable, LongOffsetsAreReadAsTheyStandAndExtraBytesIgnored) {
    Bytes bytes = Bytes().u32(0).u32(100).u32(70000);
    // Two glyphs use three offsets, 12 bytes, so the added word is never part of the table.
    LocaTable loca = decodeLoca(Bytes(bytes).u16(0), 1, 2);
    EXPECT_EQ(loca.offsets(), (std::vector<uint32_t>{0, 100, 70000}));
    EXPECT_EQ(loca.format(), 1);
    EXPECT_EQ(blockBytes(loca.serialise()), bytes.data());
}

TEST(LocaTable, AddedOffsetsAboveShortRangeSwitchToLongForGood) {
    struct Case {
        std::vector<uint32_t> offsets;
        int16_t format;
        Bytes bytes;
    };
    // Added offsets stay short up to 65535 and become long at 65536. In the last case the small
    // offset 4 follows 65540 and must not bring the short form back.
    const Case cases[] = {
        {{}, 0, Bytes()},
        {{0, 40, 65532}, 0, Bytes().u16(0).u16(20).u16(32766)},
        {{0, 65535}, 0, Bytes().u16(0).u16(32767)},
        {{0, 65536}, 1, Bytes().u32(0).u32(65536)},
        {{0, 65540, 4}, 1, Bytes().u32(0).u32(65540).u32(4)},
    };
    for (const Case& c : cases) {
        LocaTable loca(noFont);
        for (uint32_t offset : c.offsets) loca.addOffset(offset);
        EXPECT_EQ(loca.offsets(), c.offsets);
        EXPECT_EQ(loca.format(), c.format);
        EXPECT_EQ(blockBytes(loca.serialise()), c.bytes.data());
    }
}

}  // namespace
