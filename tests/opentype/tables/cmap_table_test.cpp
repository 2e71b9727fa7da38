/*
 * Checks how CmapTable decodes, searches, extends and writes a character mapping table. Inputs are
 * put together word by word with Bytes: emptyFormat4 and cmapBytes give small tables with chosen
 * record keys, and format6 gives subtables whose bytes are carried through unread. The tests then
 * compare lookups, serialised bytes, thrown messages or recorded warnings with fixed values.
 * Subtables are keyed by platform, encoding and language, compared in that order, and both
 * decoding and adding hold to it.
 */
#include "opentype/tables/cmap_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/font_builder.h"
#include "support/recording_font.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::CmapTable;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::thrownMessage;

// Used where a test expects no warnings; the test that reads warnings passes a RecordingFont
// instead.
constexpr std::nullptr_t noFont = nullptr;
// Every glyph index a mapping can name.
constexpr uint32_t anyGlyphCount = 0x10000;

// The language is stored in the subtable, not in the directory record, so cmapBytes has to write
// these keys in two places.
struct Record {
    uint16_t platformID;
    uint16_t encodingID;
    uint16_t language;
};

// An empty format 4 subtable: only the final segment.
Bytes emptyFormat4(uint16_t language) {
    // Twelve words make the stated length of 24. The one segment runs from 0xFFFF to 0xFFFF with
    // delta 1, and 0xFFFF + 1 wraps to glyph 0, so no character gets a real glyph.
    return Bytes().u16(4).u16(24).u16(language).u16(2).u16(2).u16(0).u16(0).u16(0xFFFF).u16(0).u16(0xFFFF).u16(1).u16(
        0);
}

// A 'cmap' table with one empty format 4 subtable per record.
Bytes cmapBytes(const std::vector<Record>& records) {
    Bytes bytes = Bytes().u16(0).u16(records.size());
    // Subtables start after the 4-byte header and 8 bytes per record. With two records the first
    // is at 20 and the second at 20 + 24 = 44.
    uint32_t offset = 4 + 8 * records.size();
    for (const Record& record : records) {
        bytes.u16(record.platformID).u16(record.encodingID).u32(offset);
        offset += emptyFormat4(record.language).size();
    }
    // This second pass must use the same record order as the first, or the offsets already written
    // would point at the wrong subtables.
    for (const Record& record : records) bytes.append(emptyFormat4(record.language));
    return bytes;
}

// The message names the first key that differs, so the later keys of a bad pair don't appear in
// it. Equal keys are refused as well, which rules out duplicates. The last case is in order and
// expects an empty message, meaning that nothing was thrown.
TEST(CmapTable, RecordsMustBeInStrictKeyOrder) {
    struct Case {
        std::vector<Record> records;
        const char* message;
    };
    const Case cases[] = {
        {{{3, 1, 0}, {0, 3, 0}}, "Mapping tables are not ordered: platform 0 follows 3"},
        {{{3, 10, 0}, {3, 1, 0}}, "Mapping tables are not ordered: platform 3 encoding 1 follows encoding 10"},
        {{{3, 1, 0}, {3, 1, 0}}, "Mapping tables are not ordered: platform 3 encoding 1 language 0 follows 0"},
        {{{1, 0, 5}, {1, 0, 2}}, "Mapping tables are not ordered: platform 1 encoding 0 language 2 follows 5"},
        {{{0, 3, 0}, {1, 0, 2}, {1, 0, 5}, {3, 1, 0}, {3, 10, 0}}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(thrownMessage([&] { CmapTable(noFont, cmapBytes(c.records).pointer(), anyGlyphCount); }), c.message);
}

TEST(CmapTable, AcceptsOnlyVersionZero) {
    // The version appears in the message in hexadecimal without a prefix, so 0x1A reads as 1A.
    Bytes bytes = Bytes().u16(0x1A).u16(0);
    EXPECT_EQ(thrownMessage([&] { CmapTable(noFont, bytes.pointer(), anyGlyphCount); }), "Unknown table version: 1A");
}

TEST(CmapTable, FindsSubtablesByAllThreeKeys) {
    CmapTable cmap(noFont, cmapBytes({{1, 0, 0}, {1, 0, 3}, {3, 1, 0}}).pointer(), anyGlyphCount);
    // The last argument decides what a missing subtable does: true throws, false gives a result
    // that tests as false.
    auto found = cmap.findSubtable(1, 0, 3, true);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->platformID, 1);
    EXPECT_EQ(found->encodingID, 0);
    EXPECT_EQ(found->language, 3);
    EXPECT_EQ(found->subtable, cmap.subtables()[1]);

    EXPECT_FALSE(cmap.findSubtable(3, 10, 0, false));
    // Platform 1 encoding 0 exists with languages 0 and 3, so language 1 misses on the third key
    // alone.
    EXPECT_FALSE(cmap.findSubtable(1, 0, 1, false));
    EXPECT_EQ(thrownMessage([&] { cmap.findSubtable(3, 10, 0, true); }),
              "Mapping table for platform 3 encoding 10 language 0 not found");
}

TEST(CmapTable, AddedSubtablesTakeTheirPlaceInKeyOrder) {
    CmapTable cmap(noFont, cmapBytes({{1, 0, 0}, {3, 1, 0}}).pointer(), anyGlyphCount);
    // The arguments are platform, encoding, language and format. The first addition belongs at the
    // end and the second at the front, so plain appending would fail the index checks below.
    auto full = cmap.addSubtable(3, 10, 0, 12);
    auto unicode = cmap.addSubtable(0, 3, 0, 4);
    ASSERT_EQ(cmap.subtables().size(), 4u);
    EXPECT_EQ(cmap.subtables()[0], unicode);
    EXPECT_EQ(cmap.subtables()[3], full);
    EXPECT_EQ(full->format(), 12);
    EXPECT_EQ(unicode->format(), 4);
    EXPECT_EQ(cmap.findSubtable(3, 10, 0, true)->subtable, full);
    // Format 6 can be carried through from a decoded table, but a new subtable of that format
    // can't be created.
    EXPECT_EQ(thrownMessage([&] { cmap.addSubtable(3, 0, 0, 6); }), "Unable to generate 'cmap' subtable format 6");
}

// An opaque subtable of format 6 that is exactly length bytes long.
Bytes format6(uint16_t length) {
    // The five header words take 10 bytes and an entry takes 2, so length must be even and at
    // least 10. For 100 this gives 45 entries.
    uint16_t entries = (length - 10) / 2;
    Bytes bytes = Bytes().u16(6).u16(length).u16(0).u16(0x20).u16(entries);
    for (uint16_t i = 0; i < entries; ++i) bytes.u16(i + 1);
    return bytes;
}

TEST(CmapTable, WritesEachSubtableAfterTheRecordsPaddedToFourBytes) {
    // The two records end at 20, and the first subtable's 100 bytes put the second at 120. Both
    // are already multiples of four, so the offsets come back unchanged.
    Bytes input = Bytes().u16(0).u16(2).u16(1).u16(0).u32(20).u16(3).u16(1).u32(120);
    input.append(format6(100)).append(format6(50));
    CmapTable cmap(noFont, input.pointer(), anyGlyphCount);
    std::vector<uint8_t> written = blockBytes(cmap.serialise());
    // The second subtable ends at 120 + 50 = 170, and two zero bytes bring the table to 172.
    EXPECT_EQ(written.size(), 172u);
    std::vector<uint8_t> expected = Bytes(input).zeros(2).data();
    EXPECT_EQ(written, expected);
}

TEST(CmapTable, RecordsSharingASubtableGetOneCopyEach) {
    Bytes input = Bytes().u16(0).u16(2).u16(0).u16(3).u32(20).u16(3).u16(1).u32(20).append(format6(14));
    CmapTable cmap(noFont, input.pointer(), anyGlyphCount);
    EXPECT_NE(cmap.subtables()[0], cmap.subtables()[1]);
    // Both input records point to 20. Written separately, the first copy ends at 34, is padded to
    // 36, and the second copy starts there.
    Bytes expected = Bytes().u16(0).u16(2).u16(0).u16(3).u32(20).u16(3).u16(1).u32(36);
    expected.append(format6(14)).zeros(2).append(format6(14)).zeros(2);
    EXPECT_EQ(blockBytes(cmap.serialise()), expected.data());
}

TEST(CmapTable, MappingsToGlyphsBeyondTheGlyphCountAreDroppedWithOneWarningPerSubtable) {
    using testing_support::CodeMap;
    using testing_support::format12Subtable;
    using testing_support::format4Subtable;
    // Glyph 0 from a glyph array counts as a mapping and stays.
    Bytes input = testing_support::cmapTable({
        {0, 3, format4Subtable({{0x41, 1}, {0x42, 4}})},
        {1, 0, format6(14)},
        {3, 1, format4Subtable({{0x30, 0}, {0x41, 1}, {0x42, 5}, {0x43, 4}, {0x44, 900}})},
        {3, 10, format12Subtable({{0x41, 1}, {0x1F600, 5}})},
    });
    testing_support::RecordingFont font;
    // With 5 glyphs the highest valid index is 4, so mappings to 4 stay while those to 5 and 900
    // go.
    CmapTable cmap(&font, input.pointer(), 5);
    auto entries = [&](size_t index) {
        CodeMap entries;
        for (const OpenType::CodeMapping& mapping : cmap.subtables()[index]->mappings())
            entries[mapping.code] = mapping.glyph;
        return entries;
    };
    EXPECT_EQ(entries(0), (CodeMap{{0x41, 1}, {0x42, 4}}));
    EXPECT_EQ(entries(2), (CodeMap{{0x30, 0}, {0x41, 1}, {0x43, 4}}));
    EXPECT_EQ(entries(3), (CodeMap{{0x41, 1}}));
    // The format 6 subtable passes through byte for byte and adds no warning.
    EXPECT_EQ(blockBytes(cmap.subtables()[1]->data()), format6(14).data());
    EXPECT_EQ(font.warnings,
              (std::vector<std::string>{": Dropped 2 mappings to glyph indices at or above the glyph count 5 from "
                                        "mapping table for platform 3 encoding 1 language 0.",
                                        ": Dropped 1 mappings to glyph indices at or above the glyph count 5 from "
                                        "mapping table for platform 3 encoding 10 language 0."}));
}

}  // namespace
