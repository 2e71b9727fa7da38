// The tables with data for each glyph that the font keeps as they are and
// extends for the new glyphs: each is written as read, gets the new glyphs
// and fails on damage with its own message.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "opentype/glyf/glyph.h"
#include "opentype/tables/gvar_table.h"
#include "opentype/tables/hdmx_table.h"
#include "opentype/tables/sbix_table.h"
#include "support/glyph_count_tables.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::GvarTable;
using OpenType::HdmxTable;
using OpenType::SbixTable;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::decodeForGlyphs;
using testing_support::thrownMessage;

// One row of the extension test. The bytes in read serve twice: they are decoded, and they are
// what the table must write before extend changes it. The test prints what when a row fails.
template <class Table>
struct Extension {
    const char* what;
    Bytes read;
    uint16_t numGlyphs;
    std::function<void(Table&)> extend;
    Bytes extended;
};

struct Damage {
    Bytes bytes;
    uint16_t numGlyphs;
    std::string error;
};

// For each table: its extensions and its damage.
template <class Table>
struct Cases;

template <>
struct Cases<GvarTable> {
    static std::vector<Extension<GvarTable>> extensions() {
        // The offsets 0, 2, 2, 8 give glyph 0 two bytes, glyph 1 none and glyph 2 six. The two new
        // glyphs repeat the end offset 8, so they have no data. The offsets are even because the
        // short format stores them halved.
        const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
        auto addTwo = [](GvarTable& gvar) { gvar.addGlyphs(2); };
        std::vector<Extension<GvarTable>> cases;
        for (bool longOffsets : {false, true}) {
            cases.push_back({longOffsets ? "long offsets" : "short offsets",
                             testing_support::gvarBytes({0, 2, 2, 8}, data, longOffsets, 3), 3, addTwo,
                             testing_support::gvarBytes({0, 2, 2, 8, 8, 8}, data, longOffsets, 3)});
        }
        return cases;
    }
    static std::vector<Damage> damages() {
        // Three offsets describe two glyphs, one fewer than the font's three. In the second row
        // byte 4 holds the axis count, and 1000 axes make a shared tuple run past the end.
        return {{testing_support::gvarBytes({0, 0, 0}, Bytes(), false), 3, "Glyph count 2 differs from the font's 3"},
                {testing_support::gvarBytes({0, 0, 0}, Bytes(), false, 1).patch16(4, 1000), 2,
                 "Shared tuples beyond the table"}};
    }
};

template <>
struct Cases<SbixTable> {
    static std::vector<Extension<SbixTable>> extensions() {
        // Each strike has one glyph with data and one without. The new glyphs are added to both
        // strikes as empty ones.
        const Bytes a = Bytes().text("aaaa"), b = Bytes().text("bb");
        return {{"every strike", testing_support::sbixBytes({{16, {a, {}}}, {32, {{}, b}}}), 2,
                 [](SbixTable& sbix) { sbix.addGlyphs(2); },
                 testing_support::sbixBytes({{16, {a, {}, {}, {}}}, {32, {{}, b, {}, {}}}})}};
    }
    static std::vector<Damage> damages() {
        // The patches hit the low halves of 32-bit fields: the strike count at 4 and the offset of
        // strike 0 at 8. Each row patches its own copy, so it holds one damage.
        Bytes twoStrikes = testing_support::sbixBytes({{16, {Bytes().text("aaaa"), {}}}, {32, {{}, {}}}});
        return {
            {Bytes(twoStrikes).patch16(0, 2), 2, "Unknown table version number 2"},
            {Bytes(twoStrikes).patch16(6, 1000), 2, "Too many strikes: 1000"},
            {Bytes(twoStrikes).patch16(10, 1000), 2, "Strike 0 beyond the table"},
            // Strike 1 starts at 36; its glyph 1 ends before it starts.
            {Bytes(twoStrikes).patch16(36 + 10, 0), 2, "Glyph data offsets of strike 1 decrease at glyph 1"},
        };
    }
};

template <>
struct Cases<HdmxTable> {
    // 2048 units per em: 1024 units are 1.5 pixels at 3 pixels per em, 600
    // are 0.88.
    static std::vector<Extension<HdmxTable>> extensions() {
        return {
            {"widths scaled", testing_support::hdmxBytes({{3, 1, {1, 1}}}), 2,
             [](HdmxTable& hdmx) {
                 // The list covers the whole font, the two glyphs already in the table first.
                 // Glyph 2 gets 1.5 pixels, rounded to 2, which also raises the record's maximum
                 // width from 1 to 2.
                 OpenType::GlyphList glyphs;
                 for (uint16_t advance : {1024, 600, 1024, 600})
                     glyphs.push_back(util::make_counted<OpenType::Glyph>("", OpenType::HorizontalMetric{advance, 0}));
                 hdmx.addGlyphs(glyphs, {1, 1}, 2048);
             },
             testing_support::hdmxBytes({{3, 2, {1, 1, 2, 1}}})}};
    }
    static std::vector<Damage> damages() {
        return {{testing_support::hdmxBytes({{9, 5, {4, 5}}}).patch16(0, 1), 2, "Unknown table version number 1"}};
    }
};

// Carries no state and only ties the tests to a table type. Cases has no general definition, so a
// type added to Tables without its own specialization doesn't compile.
template <class Table>
class ExtendedTable : public testing::Test {};

using Tables = testing::Types<GvarTable, SbixTable, HdmxTable>;
TYPED_TEST_SUITE(ExtendedTable, Tables);

// Serialises the same object twice, so writing the table must not hinder a later extension.
TYPED_TEST(ExtendedTable, IsWrittenAsReadAndThenWithTheNewGlyphs) {
    for (const Extension<TypeParam>& c : Cases<TypeParam>::extensions()) {
        TypeParam table = decodeForGlyphs<TypeParam>(c.read, c.numGlyphs);
        EXPECT_EQ(blockBytes(table.serialise()), c.read.data()) << c.what;
        c.extend(table);
        EXPECT_EQ(blockBytes(table.serialise()), c.extended.data()) << c.what;
    }
}

TYPED_TEST(ExtendedTable, DamageIsAnError) {
    for (const Damage& c : Cases<TypeParam>::damages())
        EXPECT_EQ(thrownMessage([&] { decodeForGlyphs<TypeParam>(c.bytes, c.numGlyphs); }), c.error);
}

}  // namespace
