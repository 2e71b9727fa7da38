#include "opentype/tables/os2_table.h"

#include <gtest/gtest.h>

#include "support/table_fixtures.h"

namespace {

using OpenType::OS2Table;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::prefix;
using testing_support::thrownMessage;

OpenType::Font* const noFont = nullptr;

// A version 3 table of 96 bytes whose every byte differs from its
// neighbours, so a field read or written at the wrong place shows.
Bytes os2Bytes(uint16_t version) {
    Bytes bytes = Bytes().u16(version);
    for (uint32_t i = 2; i < 96; ++i) bytes.u8(i * 7 + 1);
    return bytes;
}

TEST(OS2Table, WritesTheFieldsOfItsVersionBack) {
    struct Case {
        uint16_t version;
        size_t length;
    };
    for (Case c : {Case{0, 78}, Case{1, 86}, Case{2, 96}, Case{3, 96}}) {
        SCOPED_TRACE(c.version);
        Bytes fields = prefix(os2Bytes(c.version), c.length);
        // Bytes after the last field are not part of the table.
        OS2Table os2(noFont, Bytes(fields).u32(0xAAAAAAAA).pointer());
        EXPECT_EQ(os2.version(), c.version);
        EXPECT_EQ(blockBytes(os2.serialise()), fields.data());
        EXPECT_NE(thrownMessage([&] { OS2Table(noFont, prefix(fields, c.length - 1).pointer()); }), "");
    }
}

TEST(OS2Table, ShortVersionZeroFailsWithTheBoundsMessage) {
    Bytes cut = prefix(os2Bytes(0), 68);
    EXPECT_EQ(thrownMessage([&] { OS2Table(noFont, cut.pointer()); }),
              "Bounds checking error while reading 2 bytes from position 68");
}

TEST(OS2Table, AcceptsVersionsUpToThree) {
    EXPECT_EQ(thrownMessage([&] { OS2Table(noFont, os2Bytes(4).pointer()); }), "Unknown table version 4");
    EXPECT_EQ(thrownMessage([&] { OS2Table(noFont, os2Bytes(0x1A).pointer()); }), "Unknown table version 1A");
}

}  // namespace
