/*
 * Checks that OS2Table reads and writes exactly the fields its version defines and refuses
 * versions above 3. Later versions append fields, so the version number determines the length of
 * the output.
 */
#include "opentype/tables/os2_table.h"

#include <gtest/gtest.h>

#include "support/table_fixtures.h"

namespace {

using OpenType::OS2Table;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::os2Bytes;
using testing_support::prefix;
using testing_support::thrownMessage;

constexpr std::nullptr_t noFont = nullptr;

TEST(OS2Table, WritesTheFieldsOfItsVersionBack) {
    struct Case {
        uint16_t version;
        size_t length;
    };
    // Version 1 adds 8 bytes to the 78 of version 0 and version 2 another 10; version 3 keeps that
    // length.
    for (Case c : {Case{0, 78}, Case{1, 86}, Case{2, 96}, Case{3, 96}}) {
        SCOPED_TRACE(c.version);
        // Cuts the fixture to the version's own length, so the round trip can be compared in full.
        Bytes fields = prefix(os2Bytes(c.version), c.length);
        // Bytes after the last field are not part of the table.
        OS2Table os2(noFont, Bytes(fields).u32(0xAAAAAAAA).pointer());
        EXPECT_EQ(os2.version(), c.version);
        EXPECT_EQ(blockBytes(os2.serialise()), fields.data());
    }
}

TEST(OS2Table, AcceptsVersionsUpToThree) {
    // Version 4 is the first one refused. The second check shows that the number is printed in
    // hexadecimal.
    EXPECT_EQ(thrownMessage([&] { OS2Table(noFont, os2Bytes(4).pointer()); }), "Unknown table version 4");
    EXPECT_EQ(thrownMessage([&] { OS2Table(noFont, os2Bytes(0x1A).pointer()); }), "Unknown table version 1A");
}

}  // namespace
