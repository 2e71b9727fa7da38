/*
 * Reads 'post' tables built byte by byte and checks the names they return, the bytes they write,
 * and their warnings and errors. The same helper builds input and expected output, so whole tables
 * are compared. Names enter either with the table or through updateFromGlyphs, and serialise turns
 * them into indices and strings. For the large name lists a separate map works out the expected
 * indices.
 */
#include "opentype/tables/post_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "opentype/core/limits.h"
#include "opentype/glyf/glyph.h"
#include "support/recording_font.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::PostTable;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::RecordingFont;
using testing_support::thrownMessage;

// Stands in for the font where a test checks no warnings. The tests that do check them pass a
// RecordingFont.
constexpr std::nullptr_t noFont = nullptr;

// The 32-byte header with distinct values, so a misplaced field shows.
Bytes postHeader(uint32_t version) {
    // The second field is a 16.16 number, here -11.5. The negative values also show whether the
    // sign survives.
    return Bytes().u32(version).u32(0xFFF48000).i16(-75).i16(50).u32(1).u32(2).u32(3).u32(4).u32(5);
}

// The length goes into a single byte, so the text can have at most 255 bytes.
Bytes ownString(const std::string& text) { return Bytes().u8(text.size()).text(text); }

// After the header come the glyph count, one index for each glyph and the own strings. Indices
// below 258 mean standard names; index 258 + n means own string n, counted from 0.
Bytes version2(const std::vector<uint16_t>& indices, const std::vector<std::string>& strings) {
    Bytes bytes = postHeader(0x00020000).u16(indices.size());
    for (uint16_t index : indices) bytes.u16(index);
    for (const std::string& text : strings) bytes.append(ownString(text));
    return bytes;
}

std::vector<std::string> namesOf(const PostTable& post) {
    std::vector<std::string> names;
    for (const util::shared_string& name : post.names()) names.emplace_back(name.begin(), name.end());
    return names;
}

TEST(StandardGlyphNames, HoldsThePublishedList) {
    // The published list, one "index name" line per name; fontTools'
    // standardGlyphOrder agrees with it.
    std::ifstream published(QUILVANE_SOURCE_DIR "/tests/data/standard-glyph-names.txt");
    // Stops here if the list can't be opened, as the comparison would otherwise run against an
    // empty one.
    ASSERT_TRUE(published);
    std::vector<std::string> expected;
    std::string line;
    while (std::getline(published, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        size_t index = 0;
        std::string name;
        ASSERT_TRUE(fields >> index >> name) << line;
        // The index must equal the number of names read so far, so a gap, a repeat or a swapped
        // line in the data file ends the test at that line.
        ASSERT_EQ(index, expected.size()) << line;
        expected.push_back(name);
    }
    std::vector<std::string> names(OpenType::StandardGlyphNames.begin(), OpenType::StandardGlyphNames.end());
    // Given both ends, mismatch stops at the end of the shorter list, so lists of different length
    // are fine and the index reported is then the shorter length.
    auto difference = std::mismatch(names.begin(), names.end(), expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << "first difference at index " << difference.first - names.begin();
}

TEST(PostTable, NamesComeFromTheStandardListAndTheOwnStrings) {
    PostTable post(noFont, version2({0, 3, 258, 258, 259}, {"uni01D5", "f_f"}).pointer());
    EXPECT_EQ(namesOf(post), (std::vector<std::string>{".notdef", "space", "uni01D5", "uni01D5", "f_f"}));
    EXPECT_EQ(std::string(post.glyphName(4).begin(), post.glyphName(4).end()), "f_f");
}

TEST(PostTable, OwnStringsAreReadOnlyAsFarAsAnIndexReaches) {
    // The second string is cut short, but no glyph refers to it.
    Bytes unused = version2({258}, {"one"}).u8(9).text("tw");
    EXPECT_EQ(namesOf(PostTable(noFont, unused.pointer())), (std::vector<std::string>{"one"}));
    // Index 259 needs a second string. Header 32, count 2, one index 2 and the string "one" with
    // its length byte 4 add up to 40, where that string's length byte is missing.
    Bytes beyond = version2({259}, {"one"});
    EXPECT_EQ(thrownMessage([&] { PostTable(noFont, beyond.pointer()); }),
              "Bounds checking error while reading 1 byte from position 40");
    // The index array is read whole before any string.
    Bytes cutIndices = postHeader(0x00020000).u16(3).u16(258);
    EXPECT_EQ(thrownMessage([&] { PostTable(noFont, cutIndices.pointer()); }),
              "Bounds checking error while reading 2 bytes from position 36");
}

TEST(PostTable, WritesStandardIndicesAndSharesOneOwnStringPerName) {
    // Two own strings with the same text collapse into one; "Space" differs
    // from the standard "space" by case and so becomes an own string.
    PostTable post(noFont, version2({0, 258, 259, 260, 36, 259}, {"uni01D5", "Space", "uni01D5"}).pointer());
    ASSERT_EQ(namesOf(post), (std::vector<std::string>{".notdef", "uni01D5", "Space", "uni01D5", "A", "Space"}));
    EXPECT_EQ(blockBytes(post.serialise()), version2({0, 258, 259, 258, 36, 259}, {"uni01D5", "Space"}).data());

    PostTable indices(noFont, version2({0, 36, 258, 259}, {"uni01D5", "uni01D5"}).pointer());
    EXPECT_EQ(blockBytes(indices.serialise()), version2({0, 36, 258, 258}, {"uni01D5"}).data());
}

TEST(PostTable, AcceptsVersionsTwoAndThree) {
    // The message shows the version in hexadecimal without a prefix, so 0x00010000 reads 10000.
    EXPECT_EQ(thrownMessage([&] { PostTable(noFont, postHeader(0x00010000).pointer()); }),
              "Unsupported table version: 10000");
    EXPECT_EQ(thrownMessage([&] { PostTable(noFont, postHeader(0x00025000).pointer()); }),
              "Unsupported table version: 25000");
}

TEST(PostTable, VersionThreeHasNoNamesAndNoWarnings) {
    // In version 2.0 the four bytes after the header would be a glyph count and an index. Here
    // they give no name and aren't written back.
    PostTable post(noFont, Bytes(postHeader(0x00030000)).u16(1).u16(0).pointer());
    EXPECT_TRUE(post.names().empty());
    EXPECT_TRUE(post.glyphName(0).empty());
    EXPECT_EQ(blockBytes(post.serialise()), postHeader(0x00030000).data());
}

TEST(PostTable, ClearedNamesAreWrittenAsNone) {
    PostTable post(noFont, version2({0, 258}, {"x"}).pointer());
    post.clearNames();
    // The version stays 2.0 with a glyph count of zero; clearing the names doesn't turn the table
    // into version 3.0.
    EXPECT_EQ(blockBytes(post.serialise()), version2({}, {}).data());
}

OpenType::GlyphList glyphsNamed(const std::vector<std::string>& names) {
    OpenType::GlyphList glyphs;
    for (const std::string& name : names)
        glyphs.push_back(util::make_counted<OpenType::Glyph>(name.c_str(), OpenType::HorizontalMetric{}));
    return glyphs;
}

TEST(PostTable, WritesTheGlyphNames) {
    RecordingFont font;
    PostTable post(&font, version2({0, 1}, {}).pointer());
    // With the names that were read out of the way, the written ones can only come from the
    // glyphs.
    post.clearNames();
    post.updateFromGlyphs(glyphsNamed({".notdef", "A", "uni01D5", "uni01D5"}));
    EXPECT_EQ(blockBytes(post.serialise()), version2({0, 36, 258, 258}, {"uni01D5"}).data());
}

// The table the names make: each standard name with its index, every other
// name with the index its first glyph gave it.
Bytes tableOfNames(const std::vector<std::string>& names) {
    std::map<std::string, uint16_t> known;
    // Entered first, so that a glyph with a standard name finds the standard index and adds no own
    // string.
    for (uint16_t i = 0; i < 258; ++i) known.emplace(OpenType::StandardGlyphNames[i], i);
    std::vector<uint16_t> indices;
    std::vector<std::string> ownStrings;
    for (const std::string& name : names) {
        // emplace changes nothing if the name is known, and found then leads to the earlier index.
        // Otherwise the name gets the next free one. The cast holds up to 65,278 own strings, the
        // last of which gets 65535.
        auto [found, added] = known.emplace(name, static_cast<uint16_t>(258 + ownStrings.size()));
        if (added) ownStrings.push_back(name);
        indices.push_back(found->second);
    }
    return version2(indices, ownStrings);
}

// The glyphs' names written as tableOfNames says, and read back the same;
// written so too with the numbers of the names that a font gives.
void expectWrittenAndReadBack(const std::vector<std::string>& names) {
    RecordingFont font;
    PostTable post(&font, version2({}, {}).pointer());
    OpenType::GlyphList glyphs = glyphsNamed(names);
    post.updateFromGlyphs(glyphs);
    OpenType::BlockPtr written = post.serialise();
    EXPECT_EQ(blockBytes(written), tableOfNames(names).data());
    EXPECT_EQ(namesOf(PostTable(noFont, OpenType::DataPointer(written))), names);

    // The second way in: the numbers are collected beforehand, one add for each glyph in glyph
    // order, and handed over with the glyphs. The result must match the first table byte for byte.
    auto numbers = util::make_counted<OpenType::PostNameNumbers>();
    auto nameOf = [&glyphs](uint32_t glyph) {
        return std::string_view(glyphs[glyph]->name().data(), glyphs[glyph]->name().length());
    };
    for (size_t i = 0; i < glyphs.size(); ++i) numbers->add(nameOf);
    post.updateFromGlyphs(glyphs, numbers);
    EXPECT_EQ(blockBytes(post.serialise()), blockBytes(written));
}

// Thousands of names, standard ones among them and many given again later,
// each repeat keeping the index its first glyph gave it.
TEST(PostTable, ManyNamesKeepTheIndexOfTheirFirstGlyph) {
    std::vector<std::string> names;
    // Standard names come round again after 1290 glyphs. Glyphs 3 and 6 are both "n0", and glyph
    // 57 gives 57 / 7 = 8 and so repeats the "n8" of glyph 8.
    for (uint32_t i = 0; i < 3000; ++i) {
        if (i % 5 == 0)
            names.emplace_back(OpenType::StandardGlyphNames[i % 258]);
        else
            names.push_back("n" + std::to_string(i % 3 == 0 ? i / 7 : i));
    }
    expectWrittenAndReadBack(names);
}

// As many glyphs as a font holds, nearly all named apart: the highest own
// string indices are told apart from each other and from the standard names.
TEST(PostTable, TheLargestFontKeepsItsNamesApart) {
    std::vector<std::string> names;
    // The remainder limits the own names to 65,000 different ones, below the 65,278 that the
    // indices reach, so the table can stay at version 2.0.
    for (uint32_t i = 0; i < OpenType::limits::maxGlyphs; ++i)
        names.push_back(i < 258 ? OpenType::StandardGlyphNames[i] : "g" + std::to_string(i % 65000));
    expectWrittenAndReadBack(names);
}

// 258 standard names and 65,278 own strings use up the 16-bit name indices;
// one more own string and the table goes without names.
TEST(PostTable, MoreOwnNamesThanTheIndicesReachAreWrittenAsVersionThree) {
    std::vector<std::string> names;
    // None of these is a standard name, so each takes an own index, from 258 to 258 + 65277 =
    // 65535.
    for (uint32_t i = 0; i < 65278; ++i) names.push_back("g" + std::to_string(i));
    expectWrittenAndReadBack(names);

    names.push_back("g65278");
    RecordingFont font;
    PostTable post(&font, version2({}, {}).pointer());
    post.updateFromGlyphs(glyphsNamed(names));
    std::vector<uint8_t> written = blockBytes(post.serialise());
    std::vector<uint8_t> header = postHeader(0x00030000).data();
    // Only the 32 bytes of the header are left, with the version changed and the other fields
    // kept.
    EXPECT_EQ(written, header);
    EXPECT_EQ(font.warnings, (std::vector<std::string>{": More glyph names than a version 2.0 'post' table can "
                                                       "index; written as version 3.0, without glyph names."}));
}

TEST(PostTable, VersionThreeWritesNoNamesWhateverTheGlyphsCarry) {
    RecordingFont font;
    PostTable post(&font, postHeader(0x00030000).pointer());
    // The names don't raise the table to version 2.0; the version that was read decides.
    post.updateFromGlyphs(glyphsNamed({".notdef", "A"}));
    EXPECT_EQ(blockBytes(post.serialise()), postHeader(0x00030000).data());
}

TEST(PostTable, UnnamedGlyphsWarnAndAreWrittenWithTheEmptyOwnString) {
    RecordingFont font;
    PostTable post(&font, version2({3}, {}).pointer());
    std::vector<std::string> names;
    // The table names one glyph, so asking for glyphs 1 and 2 gives empty names and one warning
    // for each.
    for (uint32_t glyph = 0; glyph < 3; ++glyph) {
        util::shared_string name = post.glyphName(glyph);
        names.emplace_back(name.begin(), name.end());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"space", "", ""}));
    EXPECT_EQ(font.warnings, (std::vector<std::string>{": No postscript name found for glyph 1.",
                                                       ": No postscript name found for glyph 2."}));
    post.clearNames();
    post.updateFromGlyphs(glyphsNamed(names));
    // The empty name is treated like other own names: both glyphs share index 258, and its string
    // is a single length byte of zero.
    EXPECT_EQ(blockBytes(post.serialise()), version2({3, 258, 258}, {""}).data());
}

TEST(PostTable, NameLongerThan255BytesIsAnError) {
    RecordingFont font;
    PostTable post(&font, version2({}, {}).pointer());
    // 255 is the largest length that the length byte can hold, so this name must still be written
    // whole.
    std::string longest(255, 'a');
    post.updateFromGlyphs(glyphsNamed({".notdef", longest}));
    EXPECT_EQ(blockBytes(post.serialise()), version2({0, 258}, {longest}).data());

    post.clearNames();
    post.updateFromGlyphs(glyphsNamed({".notdef", "A", longest + "b"}));
    // Setting the names doesn't fail; the length is checked when the table is written, and the
    // message names the glyph.
    EXPECT_EQ(thrownMessage([&] { post.serialise(); }), "Name of glyph 2 is longer than 255 bytes: " + longest + "b");

    post.clearNames();
    // The line feed is the 256th byte. The message shows it as \x0A, so a control character in a
    // name doesn't reach the output raw.
    post.updateFromGlyphs(glyphsNamed({".notdef", longest + "\n"}));
    EXPECT_EQ(thrownMessage([&] { post.serialise(); }),
              "Name of glyph 1 is longer than 255 bytes: " + longest + "\\x0A");
}

}  // namespace
