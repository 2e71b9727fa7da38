/*
 * Checks the advance mapping of MetricsVariationsTable, which assigns each glyph an entry in the
 * variation data. Decoding turns packed entries into values with the outer index in the upper 16
 * bits and the inner index in the lower 16. Adding glyphs builds a new mapping; without that step
 * the original bytes are written back unchanged.
 */
#include "opentype/tables/metrics_variations_table.h"

#include <gtest/gtest.h>

#include "support/glyph_count_tables.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::MetricsVariationsTable;
using OpenType::Tag;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::metricsVariationsBytes;
using testing_support::thrownMessage;

constexpr std::nullptr_t noFont = nullptr;

MetricsVariationsTable decode(const Bytes& bytes) {
    return MetricsVariationsTable(noFont, Tag("HVAR"), bytes.pointer());
}

// Format 1, three-byte entries with 12 bits of inner index: (3, 0x123), (0, 0xFFF).
const Bytes wideMapping = Bytes().u8(1).u8(0x2B).u32(2).u8(0).u8(0x31).u8(0x23).u8(0).u8(0x0F).u8(0xFF);

TEST(MetricsVariationsTable, WithoutNewGlyphsTheBytesStay) {
    Bytes bytes = metricsVariationsBytes(false, wideMapping);
    MetricsVariationsTable table = decode(bytes);
    // The entry format 0x2B means three bytes per entry and 12 inner bits. The stored 0x003123
    // splits into outer 3 and inner 0x123, giving 0x30123.
    EXPECT_EQ(table.advanceMapping(), (std::vector<uint32_t>{0x30123, 0xFFF}));
    EXPECT_EQ(blockBytes(table.serialise()), bytes.data());
}

TEST(MetricsVariationsTable, TheMappingCoversTheOldGlyphsThenTheNew) {
    struct Case {
        uint16_t glyphCount;
        std::vector<OpenType::GlyphId> bases;
        std::vector<uint32_t> mapping;
    };
    // Past the end the last entry holds; entries past the glyph count go.
    const Case cases[] = {
        {3, {0, 2}, {0x30123, 0xFFF, 0xFFF, 0x30123, 0xFFF}},
        {1, {0}, {0x30123, 0x30123}},
    };
    for (const Case& each : cases) {
        MetricsVariationsTable table = decode(metricsVariationsBytes(false, wideMapping));
        // The arguments are the old glyph count and a base for each new glyph. In the first case
        // old glyph 2 has no entry and uses the last one, 0xFFF, and so does the new glyph based
        // on it.
        table.addGlyphs(each.glyphCount, each.bases);
        EXPECT_EQ(table.advanceMapping(), each.mapping);
    }
}

TEST(MetricsVariationsTable, TheNewMappingFollowsTheTable) {
    // 12 bits of inner and 2 of outer index fit two-byte entries; the new
    // mapping starts at a multiple of 4, after a stray byte at the end.
    Bytes bytes = metricsVariationsBytes(true, wideMapping).u8(0xEE);
    MetricsVariationsTable table(noFont, Tag("VVAR"), bytes.pointer());
    table.addGlyphs(2, {0});
    // The old bytes, including the old mapping, stay in place. Three zeros align the end to 48,
    // which goes into the low half of the mapping offset. Entry format 0x1B means two bytes with
    // 12 inner bits, so outer 3 and inner 0x123 pack into 0x3123.
    Bytes expected = Bytes(bytes).patch16(10, 48).zeros(3).u8(0).u8(0x1B).u16(3).u16(0x3123).u16(0x0FFF).u16(0x3123);
    EXPECT_EQ(blockBytes(table.serialise()), expected.data());
    EXPECT_EQ(table.tag(), Tag("VVAR"));
}

TEST(MetricsVariationsTable, DamageIsAnError) {
    struct Case {
        Bytes bytes;
        std::string error;
    };
    // In the last case entry format 0x30 asks for four bytes per entry, so two entries need 8
    // bytes but only 4 follow.
    const Case cases[] = {
        {metricsVariationsBytes(false, Bytes(), 0x00020000), "Unknown table version number 20000"},
        {metricsVariationsBytes(false, wideMapping).patch16(10, 1000), "Advance mapping beyond the table"},
        {metricsVariationsBytes(false, Bytes().u8(0).u8(0x30).u16(2).u32(1)),
         "Advance mapping of 2 entries beyond the table"},
    };
    for (const Case& each : cases) EXPECT_EQ(thrownMessage([&] { decode(each.bytes); }), each.error);
}

}  // namespace
