// Mark attachment subtables with a class count of 0, whose base and
// component records hold no bytes at all. Their record counts must not be
// measured against the bytes left, which would divide by the record size.

#include <gtest/gtest.h>

#include "support/gpos_fixtures.h"

namespace {

using namespace testing_support;

TEST(EmptyRecords, MarkAttachmentWithoutClassesReadsAndMovesNothing) {
    struct Case {
        const char* name;
        uint16_t lookupType;
        Bytes subtable;
    } cases[] = {
        {"mark to base", 4, markBaseBytes({}, {{1, {}}}, 0)},
        {"mark to ligature", 5, markLigatureBytes({}, {{1, {{}, {}}}}, 0)},
    };
    for (Case& c : cases) {
        // Bytes after the records, so that some are left to measure.
        c.subtable.u16(0).u16(0);
        LayoutFont font(gposBytes({{c.lookupType, 0, {c.subtable}}}));
        EXPECT_EQ(font.positioned({1, 2}), (std::vector<Placed>{{1, advanceOf(1), 0, 0}, {2, advanceOf(2), 0, 0}}))
            << c.name;
        EXPECT_TRUE(font.font.warnings.empty()) << c.name;
    }
}

}  // namespace
