/*
 * Checks that HeadTable validates the font header's fields on decoding, writes them back and
 * widens its box on request. Inputs come from headBytes, whose defaults form a valid table, so a
 * test changes only the fields it is about. Unsupported values throw, whereas a wrong magic number
 * merely gives a warning and is corrected on writing.
 */
#include "opentype/tables/head_table.h"

#include <gtest/gtest.h>

#include "support/recording_font.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::HeadTable;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::headBytes;
using testing_support::HeadFields;
using testing_support::thrownMessage;

constexpr std::nullptr_t noFont = nullptr;

HeadFields withHint(int16_t hint) {
    HeadFields fields;
    fields.fontDirectionHint = hint;
    return fields;
}

TEST(HeadTable, RejectsWhatItCannotDescribe) {
    struct Case {
        HeadFields fields;
        const char* message;
    };
    // These variants alter one field each, so the expected message can't be caused by another
    // value.
    HeadFields version2;
    version2.version = 0x00020000;
    HeadFields longerFormat;
    longerFormat.indexToLocFormat = 2;
    HeadFields negativeFormat;
    negativeFormat.indexToLocFormat = -1;
    HeadFields glyphData;
    glyphData.glyphDataFormat = -1;
    // Versions are reported in hexadecimal, 0x00020000 as 20000, but hints and formats as signed
    // decimals, so -1 must not show up as 65535.
    const Case cases[] = {
        {version2, "Unknown table version 20000"},
        {withHint(3), "Undefined font direction hint value: 3"},
        {withHint(-3), "Undefined font direction hint value: -3"},
        {longerFormat, "Unknown index to location format: 2"},
        {negativeFormat, "Unknown index to location format: -1"},
        {glyphData, "Unknown glyph data format: -1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(thrownMessage([&] { HeadTable(noFont, headBytes(c.fields).pointer()); }), c.message);
}

TEST(HeadTable, AcceptsEveryDefinedDirectionHint) {
    for (int16_t hint = -2; hint <= 2; ++hint)
        EXPECT_EQ(HeadTable(noFont, headBytes(withHint(hint)).pointer()).fontDirectionHint(), hint);
}

TEST(HeadTable, WritesWhatItReadWithTheChecksumAdjustmentCleared) {
    Bytes input = headBytes();
    Bytes padded = Bytes(input).zeros(2);  // later bytes are ignored
    HeadTable head(noFont, padded.pointer());
    std::vector<uint8_t> expected = input.data();
    // Bytes 8 to 11 are the checksum adjustment. It depends on the bytes of the whole font, so the
    // table alone can't supply it and writes zero.
    for (int i = 8; i < 12; ++i) expected[i] = 0;
    EXPECT_EQ(blockBytes(head.serialise()), expected);
    // Both times have bit 31 set, so sign extension to a wider type would show here.
    EXPECT_EQ(head.created(), 0xD1234567u);
    EXPECT_EQ(head.modified(), 0xD7654321u);
}

TEST(HeadTable, WrongMagicNumberIsWarnedAboutAndWrittenRight) {
    HeadFields fields;
    fields.magicNumber = 0x5F0F3CF4;
    testing_support::RecordingFont font;
    HeadTable head(&font, headBytes(fields).pointer());
    EXPECT_EQ(font.warnings, std::vector<std::string>{": Invalid magic number: 5F0F3CF4."});
    // The accessor still returns the number that was read; only the output has the standard
    // 0x5F0F3CF5.
    EXPECT_EQ(head.magicNumber(), 0x5F0F3CF4u);
    EXPECT_EQ(blockBytes(head.serialise()), blockBytes(HeadTable(noFont, headBytes().pointer()).serialise()));
}

TEST(HeadTable, IncludeBoundsWidensEachSideSeparately) {
    HeadTable head(noFont, headBytes().pointer());  // box -100, -200, 1000, 900
    // The left edge -50 and top 800 lie inside the stored box and change nothing, while the bottom
    // -300 and right 1200 lie outside and move their sides.
    head.includeBounds(-50, -300, 1200, 800);
    EXPECT_EQ(head.xMin(), -100);
    EXPECT_EQ(head.yMin(), -300);
    EXPECT_EQ(head.xMax(), 1200);
    EXPECT_EQ(head.yMax(), 900);
}

}  // namespace
