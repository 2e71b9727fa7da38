/*
 * Checks that SbixTable writes back the strikes it read, extends them when glyphs are added and
 * reports damaged tables by message. The tests build their input with sbixBytes and go through
 * decode, which supplies the glyph count in a 'maxp' table made for the purpose.
 */
#include "opentype/tables/sbix_table.h"

#include <gtest/gtest.h>

#include "opentype/tables/maxp_table.h"
#include "support/glyph_count_tables.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::SbixTable;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::sbixBytes;
using testing_support::thrownMessage;

constexpr std::nullptr_t noFont = nullptr;

SbixTable decode(const Bytes& bytes, uint16_t numGlyphs) {
    return SbixTable(noFont, bytes.pointer(),
                     OpenType::MaxpTable(noFont, testing_support::maxpBytes(numGlyphs).pointer()));
}

TEST(SbixTable, EveryStrikeGetsTheNewGlyphs) {
    const Bytes a = Bytes().text("aaaa"), b = Bytes().text("bb");
    Bytes bytes = sbixBytes({{16, {a, {}}}, {32, {{}, b}}});
    SbixTable sbix = decode(bytes, 2);
    EXPECT_EQ(blockBytes(sbix.serialise()), bytes.data());
    // Both strikes grow from two glyphs to four, the new ones without data; the existing "aaaa"
    // and "bb" stay at their glyphs.
    sbix.addGlyphs(2);
    EXPECT_EQ(blockBytes(sbix.serialise()), sbixBytes({{16, {a, {}, {}, {}}}, {32, {{}, b, {}, {}}}}).data());
    EXPECT_EQ(sbix.strikes()[1].ppem, 32);
}

TEST(SbixTable, DamageIsAnError) {
    struct Case {
        Bytes bytes;
        std::string error;
    };
    // Each case patches its own copy, so the faults do not add up. Offsets 6 and 10 are the low
    // halves of the 32-bit strike count and of strike 0's offset.
    Bytes twoStrikes = sbixBytes({{16, {Bytes().text("aaaa"), {}}}, {32, {{}, {}}}});
    const Case cases[] = {
        {Bytes(twoStrikes).patch16(0, 2), "Unknown table version number 2"},
        {Bytes(twoStrikes).patch16(6, 1000), "Too many strikes: 1000"},
        {Bytes(twoStrikes).patch16(10, 1000), "Strike 0 beyond the table"},
        // Strike 1 starts at 36; its glyph 1 ends before it starts.
        {Bytes(twoStrikes).patch16(36 + 10, 0), "Glyph data offsets of strike 1 decrease at glyph 1"},
    };
    for (const Case& each : cases) EXPECT_EQ(thrownMessage([&] { decode(each.bytes, 2); }), each.error);
}

}  // namespace
