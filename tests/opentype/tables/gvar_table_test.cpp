/*
 * Checks that bytes ahead of the first glyph's data vanish when a 'gvar' table is decoded and
 * written again.
 */
#include "opentype/tables/gvar_table.h"

#include <gtest/gtest.h>

#include "support/glyph_count_tables.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::GvarTable;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::decodeForGlyphs;
using testing_support::gvarBytes;

TEST(GvarTable, DataBeforeTheFirstGlyphIsDropped) {
    // The offsets 4, 4, 8 skip four bytes; without them they become 0, 0, 4.
    GvarTable gvar = decodeForGlyphs<GvarTable>(gvarBytes({4, 4, 8}, Bytes{9, 9, 9, 9, 1, 2, 3, 4}, true), 2);
    EXPECT_EQ(gvar.offsets(), (std::vector<uint32_t>{0, 0, 4}));
    EXPECT_EQ(blockBytes(gvar.serialise()), gvarBytes({0, 0, 4}, Bytes{1, 2, 3, 4}, true).data());
}

}  // namespace
