/*
 * Writes small range files, reads them back through UnicodeRangeList::read and checks the parsed
 * ranges, their order and the error for malformed lines. The list cases go through a real file,
 * because read takes a path and its error text names that path. UnicodeRange::compare is checked
 * on a range built directly.
 */
#include "tool/unicode_ranges.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/data_files.h"

namespace {

using OpenType::Tag;
using testing_support::readingError;
using testing_support::writeTextFile;

UnicodeRangeList readList(const std::string& text) {
    return UnicodeRangeList::read(writeTextFile("UnicodeRanges.txt", text).c_str());
}

TEST(UnicodeRangeList, ReadsRangesScriptsLanguagesAndFeatures) {
    // The tag rows follow DataLine::tag: "ab" is padded with blanks to four bytes, and "mkmkx"
    // gives mkmk because reading stops after four characters.
    struct Case {
        const char* line;
        uint32_t first, last;
        Tag script, language;
        std::vector<Tag> features;
    } cases[] = {
        {"0000-007F latn DFLT ccmp mark", 0x0, 0x7F, Tag("latn"), Tag("DFLT"), {Tag("ccmp"), Tag("mark")}},
        {"0370-03FF //Greek", 0x370, 0x3FF, Tag(), Tag(), {}},
        {"0041 latn DFLT", 0x41, 0x41, Tag("latn"), Tag("DFLT"), {}},
        {"0041 latn DFLT\r", 0x41, 0x41, Tag("latn"), Tag("DFLT"), {}},
        {"1e00-1EFF\tlatn;TRK ccmp\r", 0x1E00, 0x1EFF, Tag("latn"), Tag("TRK "), {Tag("ccmp")}},
        {"0100-017F ab DFLT mkmkx", 0x100, 0x17F, Tag("ab  "), Tag("DFLT"), {Tag("mkmk")}},
    };
    for (const Case& c : cases) {
        // The line feed is required: DataLines throws a read error for a last line without one.
        UnicodeRangeList list = readList(std::string(c.line) + "\n");
        ASSERT_EQ(list.size(), 1u) << c.line;
        const UnicodeRange& range = **list.begin();
        EXPECT_EQ(range.first(), c.first) << c.line;
        EXPECT_EQ(range.last(), c.last) << c.line;
        EXPECT_EQ(range.script(), c.script) << c.line;
        EXPECT_EQ(range.language(), c.language) << c.line;
        EXPECT_EQ(range.features(), c.features) << c.line;
    }
}

TEST(UnicodeRangeList, KeepsFileOrder) {
    // The higher range comes first in the file and must stay first, so the list does not sort.
    // RangeCursor in tool/conversion.cpp only walks forward and depends on this order.
    UnicodeRangeList list = readList("# ranges\n0100-017F latn DFLT\n\n0000-007F //Basic Latin\n");
    std::vector<uint32_t> firsts;
    for (const auto& range : list) firsts.push_back(range->first());
    EXPECT_EQ(firsts, (std::vector<uint32_t>{0x100, 0x0}));
}

TEST(UnicodeRangeList, MissingOrMalformedTagsAreInvalid) {
    // A second blank in a row stands where a tag must start, and DataLine::tag throws there.
    for (const char* line :
         {"0041", "0041 ", "0041 latn", "0041 -atn DFLT", "0041 latn  DFLT", "0041 latn DFLT ccmp  "}) {
        std::string path = writeTextFile("UnicodeRanges.txt", std::string(line) + "\n");
        EXPECT_EQ(readingError([&] { UnicodeRangeList::read(path.c_str()); }),
                  "Reading from file \"" + path + "\": Invalid file format.")
            << line;
    }
}

TEST(UnicodeRange, ComparesCodePointsWithItsBounds) {
    UnicodeRange range(0x100, 0x17F, Tag("latn"), Tag("DFLT"), {});
    // Both bounds belong to the range. RangeCursor moves on only when the result is 1.
    EXPECT_EQ(range.compare(0xFF), -1);
    EXPECT_EQ(range.compare(0x100), 0);
    EXPECT_EQ(range.compare(0x17F), 0);
    EXPECT_EQ(range.compare(0x180), 1);
}

TEST(UnicodeRangeList, ProjectDefaultRangesRead) {
    std::string path = std::string(QUILVANE_SOURCE_DIR) + "/data/UnicodeRanges.txt";
    UnicodeRangeList list = UnicodeRangeList::read(path.c_str());
    ASSERT_FALSE(list.empty());
    // A zero script makes makeLegacyComposites skip the range.
    EXPECT_TRUE((*list.begin())->script().isZero());
}

}  // namespace
