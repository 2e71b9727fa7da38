/*
 * Writes small glyph list files, reads them with GlyphNameList::read and checks the name that
 * nameFor gives for a code point. A name in the list is used as it stands, even an empty one; a
 * code point without a line gets "uni" and four digits, or eight above FFFF. Further tests fix
 * which of two lines wins, that a copy needs neither its source nor the file, and how a damaged
 * line is reported.
 */
#include "tool/glyph_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/data_files.h"

namespace {

using testing_support::readingError;
using testing_support::writeTextFile;

GlyphNameList readList(const std::string& text) {
    return GlyphNameList::read(writeTextFile("glyphlist.txt", text).c_str());
}

TEST(GlyphNameList, FindsNamesAndMakesUniNamesForTheRest) {
    // The code points are out of order, so lookup must not depend on the order of the file. The
    // line with two code points names the first, 05D3, while 05B2 still gets a made name.
    // Lower-case digits and a carriage return before the line's end are accepted.
    GlyphNameList list = readList("# names\nB;0042\nA;0041\ndalet_hatafpatah;05D3 05B2\n;0043\nlower;00e5\r\n");
    struct Case {
        uint32_t codePoint;
        const char* name;
    } cases[] = {
        {0x41, "A"},
        {0x42, "B"},
        {0x5D3, "dalet_hatafpatah"},
        {0x5B2, "uni05B2"},
        {0x43, ""},
        {0xE5, "lower"},
        {0x1FA, "uni01FA"},
        {0xFFFF, "uniFFFF"},
        {0x10000, "uni00010000"},
        {0x1D15E, "uni0001D15E"},
    };
    for (const Case& c : cases) EXPECT_EQ(list.nameFor(c.codePoint), c.name) << c.name;
    EXPECT_EQ(GlyphNameList().nameFor(0x41), "uni0041");
}

TEST(GlyphNameList, FirstLineWinsForASharedCodePoint) {
    // Two lines for each code point, in falling order.
    std::string text;
    // The number in each name is its code point, so a name taken from a neighbouring line shows up
    // as well as one from the second line.
    for (uint32_t codePoint = 300; codePoint > 0; --codePoint) {
        std::string digits = std::string(util::shared_string(codePoint, 16, 4).c_str());
        text += "first" + std::to_string(codePoint) + ";" + digits + "\n";
        text += "second" + std::to_string(codePoint) + ";" + digits + "\n";
    }
    GlyphNameList list = readList(text);
    for (uint32_t codePoint = 1; codePoint <= 300; ++codePoint)
        ASSERT_EQ(list.nameFor(codePoint), ("first" + std::to_string(codePoint)).c_str()) << codePoint;
}

// The names stay where the file is mapped: a copy of the list keeps them
// after the list read and the file are gone.
TEST(GlyphNameList, CopyKeepsTheNamesAfterTheListAndTheFile) {
    std::string path = writeTextFile("glyphlist.txt", "A;0041\nAring;00C5\n");
    GlyphNameList copy;
    {
        GlyphNameList list = GlyphNameList::read(path.c_str());
        copy = list;
    }
    std::filesystem::remove(path);
    EXPECT_EQ(copy.nameFor(0xC5), "Aring");
    EXPECT_EQ(copy.nameFor(0x41), "A");
}

TEST(GlyphNameList, LineWithoutSeparatorIsInvalid) {
    std::string path = writeTextFile("glyphlist.txt", "A;0041\nB 0042\n");
    EXPECT_EQ(readingError([&] { GlyphNameList::read(path.c_str()); }),
              "Reading from file \"" + path + "\": Invalid file format.");
}

TEST(GlyphNameList, PublishedListNamesAring) {
    const char* path = "/usr/share/aglfn/glyphlist.txt";
    if (!std::ifstream(path)) GTEST_SKIP() << path << " is not installed";
    GlyphNameList list = GlyphNameList::read(path);
    EXPECT_EQ(list.nameFor(0xC5), "Aring");
    EXPECT_EQ(list.nameFor(0x1D15E), "uni0001D15E");
    EXPECT_EQ(list.nameFor(0x0237), "uni0237");
}

}  // namespace
