// The tables with a fixed part, cut at every length short of it: each cut
// fails with the bounds message of the read that runs over the end.

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "opentype/tables/ltsh_table.h"
#include "opentype/tables/os2_table.h"
#include "opentype/tables/vhea_table.h"
#include "support/glyph_count_tables.h"
#include "support/metric_tables.h"

namespace {

using namespace testing_support;

constexpr std::nullptr_t noFont = nullptr;

TEST(FixedPartTables, EveryTruncationFailsAtTheReadThatCrossesTheEnd) {
    struct Case {
        const char* name;
        // A byte beyond the last one read would break the test: a cut there decodes without an
        // error, and the empty message does not match.
        Bytes bytes;  // exactly the fixed part
        std::function<void(const Bytes&)> decode;
    };
    auto os2 = [](const Bytes& bytes) { OpenType::OS2Table(noFont, bytes.pointer()); };
    // The counts given to the decoders must fit the bytes. One full metric and two lone side
    // bearings serve three glyphs in 'hmtx'; 'loca' holds one offset more than glyphs, so four for
    // three and two for one.
    const Case cases[] = {
        {"head", headBytes(), [](const Bytes& bytes) { OpenType::HeadTable(noFont, bytes.pointer()); }},
        {"hhea", hheaBytes(), [](const Bytes& bytes) { OpenType::HheaTable(noFont, bytes.pointer()); }},
        {"maxp", maxpBytes(3), [](const Bytes& bytes) { OpenType::MaxpTable(noFont, bytes.pointer()); }},
        {"hmtx, one full metric of three", Bytes().u16(500).i16(1).i16(2).i16(3),
         [](const Bytes& bytes) { decodeHmtx(bytes, 1, 3); }},
        {"loca, short offsets", Bytes().u16(0).u16(4).u16(8).u16(12),
         [](const Bytes& bytes) { decodeLoca(bytes, 0, 3); }},
        {"loca, long offsets", Bytes().u32(0).u32(4), [](const Bytes& bytes) { decodeLoca(bytes, 1, 1); }},
        {"OS/2 version 0", prefix(os2Bytes(0), 78), os2},
        {"OS/2 version 1", prefix(os2Bytes(1), 86), os2},
        {"OS/2 version 2", os2Bytes(2), os2},
        {"OS/2 version 3", os2Bytes(3), os2},
        {"vhea", vheaBytes(1), [](const Bytes& bytes) { OpenType::VheaTable(noFont, bytes.pointer()); }},
        {"LTSH of three glyphs", ltshBytes({1, 2, 3}),
         [](const Bytes& bytes) {
             OpenType::LTSHTable(noFont, bytes.pointer(), OpenType::MaxpTable(noFont, maxpBytes(3).pointer()));
         }},
    };
    // Captures the size and the position of the failed read; the optional "s" admits "1 byte" too.
    const std::regex boundsMessage("Bounds checking error while reading ([0-9]+) bytes? from position ([0-9]+)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The uncut bytes must decode, or the failures below would prove nothing about the cuts.
        ASSERT_EQ(thrownMessage([&] { c.decode(c.bytes); }), "");
        for (size_t length = 0; length < c.bytes.size(); ++length) {
            std::string message = thrownMessage([&] { c.decode(prefix(c.bytes, length)); });
            std::smatch read;
            // Stops the test on another message, since the numbers below come from the match.
            ASSERT_TRUE(std::regex_match(message, read, boundsMessage)) << length << ": " << message;
            size_t count = std::stoul(read[1]);
            size_t position = std::stoul(read[2]);
            // The read must start at or before the cut and end after it. A 2-byte read from
            // position 4 fits a cut at 5 (4 <= 5 < 6). With a cut at 3, an earlier read would have
            // passed the end unnoticed; with one at 6, the read would not have needed to fail.
            EXPECT_TRUE(position <= length && length < position + count) << length << ": " << message;
        }
    }
}

}  // namespace
