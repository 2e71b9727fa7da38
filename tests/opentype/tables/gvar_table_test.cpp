/*
 * Checks that GvarTable keeps glyph variation data intact while its offsets are normalised,
 * extended and written. The decode helper pairs the bytes with a 'maxp' table, which supplies the
 * glyph count the data must agree with. The offsets number one more than the glyphs, and the space
 * between two neighbours is one glyph's data.
 */
#include "opentype/tables/gvar_table.h"

#include <gtest/gtest.h>

#include "opentype/tables/maxp_table.h"
#include "support/glyph_count_tables.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::GvarTable;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::gvarBytes;
using testing_support::thrownMessage;

constexpr std::nullptr_t noFont = nullptr;

GvarTable decode(const Bytes& bytes, uint16_t numGlyphs) {
    return GvarTable(noFont, bytes.pointer(),
                     OpenType::MaxpTable(noFont, testing_support::maxpBytes(numGlyphs).pointer()));
}

TEST(GvarTable, KeepsEveryGlyphsDataInBothOffsetForms) {
    // With offsets 0, 2, 2 and 8 the glyphs have 2, 0 and 6 bytes. The offsets are even because
    // the short form stores them halved.
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
    for (bool longOffsets : {false, true}) {
        Bytes bytes = gvarBytes({0, 2, 2, 8}, data, longOffsets, 3);
        GvarTable gvar = decode(bytes, 3);
        EXPECT_EQ(gvar.offsets(), (std::vector<uint32_t>{0, 2, 2, 8}));
        EXPECT_EQ(blockBytes(gvar.serialise()), bytes.data());
        // New glyphs repeat the final offset 8, so they have no variation data and the data block
        // doesn't grow.
        gvar.addGlyphs(2);
        EXPECT_EQ(gvar.glyphCount(), 5);
        EXPECT_EQ(blockBytes(gvar.serialise()), gvarBytes({0, 2, 2, 8, 8, 8}, data, longOffsets, 3).data());
    }
}

TEST(GvarTable, DataBeforeTheFirstGlyphIsDropped) {
    GvarTable gvar = decode(gvarBytes({4, 4, 8}, Bytes{9, 9, 9, 9, 1, 2, 3, 4}, true), 2);
    // The first offset, 4, is subtracted from all three, and the four bytes before it disappear
    // from the output.
    EXPECT_EQ(gvar.offsets(), (std::vector<uint32_t>{0, 0, 4}));
    EXPECT_EQ(blockBytes(gvar.serialise()), gvarBytes({0, 0, 4}, Bytes{1, 2, 3, 4}, true).data());
}

TEST(GvarTable, TheGlyphCountMustBeTheFonts) {
    // Three offsets describe two glyphs, one fewer than the 'maxp' table says.
    EXPECT_EQ(thrownMessage([] {
                  decode(gvarBytes({0, 0, 0}, Bytes(), false), 3);
              }),
              "Glyph count 2 differs from the font's 3");
    // Bytes 4 and 5 hold the axis count, and a shared tuple takes two bytes per axis. With 1000
    // axes one tuple needs 2000 bytes, far more than this table has.
    Bytes tuplesBeyond = gvarBytes({0, 0, 0}, Bytes(), false, 1).patch16(4, 1000);
    EXPECT_EQ(thrownMessage([&] { decode(tuplesBeyond, 2); }), "Shared tuples beyond the table");
}

}  // namespace
