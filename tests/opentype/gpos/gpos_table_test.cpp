/*
 * Packs GPOS tables in memory, loads each into a LayoutFont and checks where glyphs land and which
 * warnings remain. One small subtable that shifts glyph 1 by 40 serves as the probe: the shift
 * shows that its lookup ran. Warnings are compared as whole lists, so an extra one fails a test
 * just as a missing one does.
 */
#include "opentype/gpos/gpos_table.h"

#include <gtest/gtest.h>

#include "support/gpos_fixtures.h"

namespace {

using namespace testing_support;

// Moves glyph 1 right by 40.
Bytes placeGlyph1() { return OffsetBytes().u16(1).offset(coverageBytes({1})).u16(0x0001).u16(40).bytes(); }

// The advance stays 501, because value format 0x0001 carries x placement only.
const Placed glyph1Placed{1, 501, 40, 0};

std::string droppedText(const LayoutFont& font, uint16_t type, uint16_t format) {
    std::string kind = std::to_string(type) + " subtable format " + std::to_string(format);
    return font.readingText(": Unknown lookup type " + kind + "; This lookup " + kind + " will be ignored.");
}

TEST(GPOSTable, DropsEachUnsupportedSubtableWithOneWarning) {
    struct Case {
        uint16_t type;
        uint16_t format;
    } cases[] = {{0, 1}, {1, 3}, {2, 3}, {3, 1}, {4, 2}, {5, 2}, {6, 2}, {7, 1}, {7, 2}, {8, 1}, {9, 1}, {10, 1}};
    for (const Case& c : cases) {
        // An extension subtable pointing at a working single positioning:
        // it is not followed.
        Bytes unsupported = Bytes().u16(c.format).u16(1).u32(8).append(placeGlyph1());
        // A working subtable in the same lookup, or in a lookup of its own,
        // still applies.
        std::vector<LookupBytes> lookups{{c.type, 0, {unsupported}}};
        // All subtables of a lookup share its type, so the probe itself can join only a type 1
        // lookup. Type 2 gets a pair record that shifts glyph 1 by the same 40 before glyph 2.
        if (c.type == 1)
            lookups[0].subtables.push_back(placeGlyph1());
        else if (c.type == 2)
            lookups[0].subtables.push_back(pairFormat1Bytes({{1, {{2, {40, 0}}}}}));
        else
            lookups.push_back({1, 0, {placeGlyph1()}});
        LayoutFont font(gposBytes(lookups));
        EXPECT_EQ(font.positioned({1, 2}), (std::vector<Placed>{glyph1Placed, {2, 502, 0, 0}}))
            << c.type << " " << c.format;
        EXPECT_EQ(font.font.warnings, std::vector<std::string>{droppedText(font, c.type, c.format)});
    }
}

TEST(GPOSTable, ReadsMarkToMarkWithTheMarkToBaseReader) {
    // The mark array holds a record more than the mark coverage.
    Bytes subtable =
        markAttachmentBytes({10}, {11}, 1, markArrayBytes({{10, {0, {0, 0}}}, {12, {0, {0, 0}}}}), Bytes().u16(0));
    LayoutFont font(gposBytes({{6, 0, {subtable}}}));
    font.font.gpos(true);
    // The lookup has type 6, yet the text speaks of mark to base, because that reader does the
    // work. Two mark records face one covered mark.
    EXPECT_EQ(font.font.warnings,
              std::vector<std::string>{font.readingText(
                  ", Reading mark to base positioning format 1 table: Number of glyphs in mark array does not equal "
                  "number of glyphs in coverage table; This lookup 6 subtable format 1 will be ignored.")});
}

TEST(GPOSTable, BuildsContextPositioningOverItsOwnLookups) {
    // Glyph 1 is moved only where glyph 2 follows it.
    LookupBytes context{7, 0, {contextFormat3Bytes({{1}, {2}}, {{0, 2}})}};
    // Glyph 2 is lookahead here, while the plain context above has it as input.
    LookupBytes chaining{8, 0, {chainingContextFormat3Bytes({}, {{1}}, {{2}}, {{0, 2}})}};
    for (const LookupBytes& lookup : {context, chaining}) {
        // The feature lists lookup 0 alone, so lookup 2 runs only when the record {0, 2} calls it
        // at sequence position 0. A wrong index of 1 would hit the empty lookup and move nothing.
        LayoutFont font(layoutTableBytes({{"test", {0}}}, {lookup, {1, 0, {}}, {1, 0, {placeGlyph1()}}}));
        EXPECT_EQ(font.positioned({1, 2, 1}), (std::vector<Placed>{glyph1Placed, {2, 502, 0, 0}, {1, 501, 0, 0}}))
            << lookup.type;
        EXPECT_TRUE(font.font.warnings.empty());
    }
}

}  // namespace
