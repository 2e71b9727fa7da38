/*
 * Writes UnicodeData.txt files, reads them with UnicodeDataList::read and checks which characters
 * are kept, how they are found and how their decompositions expand. Reading keeps characters with
 * a usable decomposition and sorts them by code point; find gives an index, and expandedAt turns
 * the entry there into a new character whose components are themselves expanded. Much of the code
 * feeds in damaged or unusual input: cycles, very deep or wide expansions, overlong
 * decompositions, missing separators and a missing end of line.
 */
#include "tool/unicode_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/data_files.h"

namespace {

using testing_support::readingError;
using testing_support::writeTextFile;
using CodePoints = std::vector<uint32_t>;

// The lines are out of order, and 01FA refers to 00C5 on a later line, so expansion can't happen
// while reading. The last three entries decompose into each other or themselves. The tags differ
// on purpose: <compat> is accepted, while <noBreak> and <font> are not.
const char* const fixture =
    "01FA;LATIN CAPITAL LETTER A WITH RING ABOVE AND ACUTE;Lu;0;L;00C5 0301;;;;N;;;;01FB;\n"
    "00C5;LATIN CAPITAL LETTER A WITH RING ABOVE;Lu;0;L;0041 030A;;;;N;LATIN CAPITAL LETTER A RING;;;00E5;\n"
    "0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;\n"
    "00A0;NO-BREAK SPACE;Zs;0;CS;<noBreak> 0020;;;;N;NON-BREAKING SPACE;;;;\n"
    "00B4;;Sk;0;ON;<compat> 0020 0301;;;;N;SPACING ACUTE;;;;\n"
    "1D15E;MUSICAL SYMBOL HALF NOTE;So;0;L;1D157 1D165;;;;N;;;;;\n"
    "1D400;MATHEMATICAL BOLD CAPITAL A;Lu;0;L;<font> 0041;;;;;N;;;;;\n"
    "0100;CYCLE ONE;Lu;0;L;0101 0301;;;;N;;;;;\n"
    "0101;CYCLE TWO;Lu;0;L;0100 0302;;;;N;;;;;\n"
    "0102;SELF;Lu;0;L;0102 0303;;;;N;;;;;\n";

UnicodeDataList readFixture() { return UnicodeDataList::read(writeTextFile("UnicodeData.txt", fixture).c_str()); }

// A code point that isn't in the list gives an empty vector, which no expansion expected here
// equals, so a missing character fails the comparison.
CodePoints expansionOf(const UnicodeDataList& list, uint32_t codePoint) {
    std::optional<size_t> index = list.find(codePoint);
    if (!index) return {};
    return list.expandedAt(*index)->decomposition();
}

TEST(UnicodeDataList, KeepsOnlyDecomposableCharactersSortedByCodePoint) {
    UnicodeDataList list = readFixture();
    CodePoints codePoints;
    for (size_t i = 0; i < list.size(); ++i) codePoints.push_back(list.codePointAt(i));
    // 0041 is left out because it has no decomposition, 00A0 and 1D400 because of their tags. An
    // index counts the kept characters after sorting, so 01FA is at 5.
    EXPECT_EQ(codePoints, (CodePoints{0xB4, 0xC5, 0x100, 0x101, 0x102, 0x1FA, 0x1D15E}));
    EXPECT_EQ(list.find(0x1FA), 5u);
    EXPECT_EQ(list.find(0x41), std::nullopt);
    EXPECT_EQ(list.find(0xA0), std::nullopt);
    EXPECT_EQ(list.find(0x1D400), std::nullopt);
    EXPECT_EQ(list[0].decomposition(), (CodePoints{0x20, 0x301}));
    EXPECT_EQ(list[1].decomposition(), (CodePoints{0x41, 0x30A}));
    EXPECT_EQ(list[0].name(), "");
    EXPECT_EQ(list[5].name(), "LATIN CAPITAL LETTER A WITH RING ABOVE AND ACUTE");
}

// Out of order, so that the characters are sorted with their decompositions
// and names; of two lines for one code point the first is found.
TEST(UnicodeDataList, SortingKeepsEachCharacterWholeAndTheFirstOfTwoLines) {
    const char* text =
        "0102;LAST;Lu;0;L;0041 0306;;;;N;;;;;\n"
        "0101;FIRST;Lu;0;L;0061 0304;;;;N;;;;;\n"
        "0101;SECOND;Lu;0;L;0061 0301 0302;;;;N;;;;;\n";
    // Both lines for 0101 stay in the list, next to each other and in the order of the file, and
    // find returns the index of the first. Their decompositions differ in length, so one that was
    // sorted apart from its character would be noticed.
    UnicodeDataList list = UnicodeDataList::read(writeTextFile("UnicodeData.txt", text).c_str());
    ASSERT_EQ(list.size(), 3u);
    ASSERT_EQ(list.find(0x101), 0u);
    EXPECT_EQ(list[0].name(), "FIRST");
    EXPECT_EQ(list[0].decomposition(), (CodePoints{0x61, 0x304}));
    EXPECT_EQ(list[1].name(), "SECOND");
    EXPECT_EQ(list[1].decomposition(), (CodePoints{0x61, 0x301, 0x302}));
    EXPECT_EQ(list[2].name(), "LAST");
    EXPECT_EQ(list[2].decomposition(), (CodePoints{0x41, 0x306}));
}

TEST(UnicodeDataList, ExpandsDecompositionsFully) {
    UnicodeDataList list = readFixture();
    util::counted_ptr<UnicodeCharacter> expanded = list.expandedAt(*list.find(0x1FA));
    EXPECT_EQ(expanded->codePoint(), 0x1FAu);
    EXPECT_EQ(expanded->name(), "LATIN CAPITAL LETTER A WITH RING ABOVE AND ACUTE");
    // 01FA is 00C5 0301, and 00C5 is 0041 030A, so the components of 00C5 take its place ahead of
    // 0301. The list's own entry keeps the unexpanded form, as the next check shows.
    EXPECT_EQ(expanded->decomposition(), (CodePoints{0x41, 0x30A, 0x301}));
    EXPECT_EQ(list[*list.find(0x1FA)].decomposition(), (CodePoints{0xC5, 0x301}));
}

// The names stay where the file is mapped: a copy of the list keeps them
// after the list read and the file are gone.
TEST(UnicodeDataList, CopyKeepsTheNamesAfterTheListAndTheFile) {
    std::string path = writeTextFile("UnicodeData.txt", fixture);
    UnicodeDataList copy;
    {
        UnicodeDataList list = UnicodeDataList::read(path.c_str());
        copy = list;
    }
    std::filesystem::remove(path);
    EXPECT_EQ(copy.expandedAt(*copy.find(0xC5))->label(), "U+00C5 LATIN CAPITAL LETTER A WITH RING ABOVE");
    EXPECT_EQ(copy[*copy.find(0x1D15E)].name(), "MUSICAL SYMBOL HALF NOTE");
}

TEST(UnicodeDataList, CyclicDecompositionsStopAtTheCodePointBeingExpanded) {
    UnicodeDataList list = readFixture();
    // 0100 gives 0101 0301, and 0101 gives 0100 0302. There 0100 is met again and left as it is,
    // so the result is 0100 0302 0301. Starting from 0101 the same steps end at 0101.
    EXPECT_EQ(expansionOf(list, 0x100), (CodePoints{0x100, 0x302, 0x301}));
    EXPECT_EQ(expansionOf(list, 0x101), (CodePoints{0x101, 0x301, 0x302}));
    EXPECT_EQ(expansionOf(list, 0x102), (CodePoints{0x102, 0x303}));
}

std::string digits(uint32_t codePoint) {
    util::shared_string text = codePointDigits(codePoint);
    return std::string(text.begin(), text.end());
}

// Damaged files: a chain of 3000 characters, each decomposing into the next,
// and 30 levels, each decomposing into two characters of the level below
// (2^30 code points if expanded fully).
TEST(UnicodeDataList, DamagedChainsExpandOnlySoDeepAndSoLong) {
    std::string chain;
    // The last character, F0BB7, decomposes into F0BB8, which has no line. An expansion without a
    // depth bound would end there, at 0xF0000 + 3000.
    for (uint32_t i = 0; i < 3000; ++i)
        chain += digits(0xF0000 + i) + ";CHAIN;Lu;0;L;" + digits(0xF0001 + i) + ";;;;N;;;;;\n";
    std::string levels = "E000;LEVEL;Lu;0;L;0041 0042;;;;N;;;;;\n";
    for (uint32_t i = 1; i < 30; ++i)
        levels += digits(0xE000 + i) + ";LEVEL;Lu;0;L;" + digits(0xE000 + i - 1) + " " + digits(0xE000 + i - 1) +
                  ";;;;N;;;;;\n";

    CodePoints chained = expansionOf(UnicodeDataList::read(writeTextFile("UnicodeData.txt", chain).c_str()), 0xF0000);
    ASSERT_EQ(chained.size(), 1u);
    EXPECT_GT(chained[0], 0xF0001u);
    // The result is still one code point, more than one step along the chain but short of its end.
    // The exact depth is left open, so the bound can change without breaking the test.
    EXPECT_LT(chained[0], 0xF0000u + 3000) << "a character of the chain, not its end";

    // E01D is the top level, 29 above E000.
    CodePoints doubled = expansionOf(UnicodeDataList::read(writeTextFile("UnicodeData.txt", levels).c_str()), 0xE01D);
    EXPECT_LE(doubled.size(), 512u);
    // The expansion goes down the left side first. Its first code points are already 0041 0042
    // from the lowest level, so 30 levels are within the depth bound and it is the length that is
    // limited here.
    EXPECT_EQ(CodePoints(doubled.begin(), doubled.begin() + 4), (CodePoints{0x41, 0x42, 0x41, 0x42}));
}

TEST(UnicodeCharacter, LabelHasFourOrEightDigitsAndTheName) {
    struct Case {
        uint32_t codePoint;
        const char* name;
        const char* label;
    } cases[] = {
        {0xC5, "LATIN CAPITAL LETTER A WITH RING ABOVE", "U+00C5 LATIN CAPITAL LETTER A WITH RING ABOVE"},
        {0xFFFF, "LAST", "U+FFFF LAST"},
        {0x10000, "FIRST", "U+00010000 FIRST"},
        {0x1D15E, "MUSICAL SYMBOL HALF NOTE", "U+0001D15E MUSICAL SYMBOL HALF NOTE"},
        {0xB4, "", "U+00B4 "},
    };
    // FFFF is the last code point with four digits and 10000 the first with eight. With an empty
    // name the space after the digits stays.
    for (const Case& c : cases) EXPECT_EQ(UnicodeCharacter(c.codePoint, {0x20}, c.name).label(), c.label) << c.label;
}

TEST(UnicodeDataList, DecompositionsAreReadUpToTheLengthBound) {
    std::string components = "0041";
    // 0041 and 255 marks make 256 components, the longest decomposition accepted; the tag doesn't
    // count as one. One more component makes the whole read fail instead of being cut off.
    for (int i = 1; i < 256; ++i) components += " 0301";
    std::string path = writeTextFile("UnicodeData.txt", "00C5;LONG;Lu;0;L;<compat> " + components + ";;;;N;;;;;\n");
    UnicodeDataList list = UnicodeDataList::read(path.c_str());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].decomposition().size(), 256u);
    EXPECT_EQ(list[0].decomposition().back(), 0x301u);

    path = writeTextFile("UnicodeData.txt", "00C5;LONGER;Lu;0;L;" + components + " 0302;;;;N;;;;;\n");
    EXPECT_EQ(readingError([&] { UnicodeDataList::read(path.c_str()); }),
              "Reading from file \"" + path + "\": Invalid file format.");
}

// Names and leading fields of unusual length put the decomposition before,
// across and after the end of the characters searched with the line's end.
TEST(UnicodeDataList, DecompositionIsFoundWhateverTheLengthsBeforeIt) {
    // The characters ':' and '<' come just before and after ';' in ASCII, so a name holding them
    // shows that the separator is matched exactly. One line has leading zeros in its code point,
    // and in the last the decomposition is the final field, ended by the carriage return.
    struct Case {
        std::string line;
        std::string name;
    } cases[] = {
        {"00C5;;Lu;0;L;0041 030A;;;;N;;;;;\n", ""},
        {"00C5;" + std::string(40, 'N') + ";Lu;0;L;0041 030A;;;;N;;;;;\n", std::string(40, 'N')},
        {"00C5;" + std::string(51, 'N') + ";Lu;0;L;0041 030A;;;;N;;;;;\n", std::string(51, 'N')},
        {"00C5;" + std::string(60, 'N') + ";Lu;0;L;0041 030A;;;;N;;;;;\n", std::string(60, 'N')},
        {"00C5;" + std::string(200, 'N') + ";Lu;0;L;0041 030A;;;;N;;;;;\n", std::string(200, 'N')},
        {"000000C5;A:<B:<;Lu;0;L;0041 030A;;;;N;;;;;\n", "A:<B:<"},
        {"00C5;NAME;" + std::string(70, 'L') + ";230;" + std::string(9, 'B') + ";0041 030A;\n", "NAME"},
        {"00C5;NAME;Lu;0;L;0041 030A;;;;N;;;;;\r\n", "NAME"},
        {"00C5;NAME;Lu;0;L;0041 030A\r\n", "NAME"},
    };
    for (const Case& c : cases) {
        UnicodeDataList list = UnicodeDataList::read(writeTextFile("UnicodeData.txt", c.line).c_str());
        ASSERT_EQ(list.size(), 1u) << c.line;
        EXPECT_EQ(list[0].codePoint(), 0xC5u) << c.line;
        EXPECT_EQ(list[0].name(), c.name.c_str()) << c.line;
        EXPECT_EQ(list[0].decomposition(), (CodePoints{0x41, 0x30A})) << c.line;
    }
}

TEST(UnicodeDataList, DamagedLinesFailWithTheirMessage) {
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"00C5;" + std::string(70, 'N') + ";Lu;0;0041 030A\n", "Invalid file format"},
        {"00C5;NAME;Lu;0;L\n", "Invalid file format"},
        {"00C5;NAME;Lu;0;L;0041 030A;;;;N;;;;;", "Error reading file"},
        {"0041;NAME;Lu;0;L;;;;;N;;;;;\r\n00C5;NAME;Lu;0;L;0041 030A;", "Error reading file"},
    };
    for (const Case& c : cases) {
        std::string path = writeTextFile("UnicodeData.txt", c.text);
        EXPECT_EQ(readingError([&] { UnicodeDataList::read(path.c_str()); }),
                  "Reading from file \"" + path + "\": " + c.message + ".")
            << c.text;
    }
}

TEST(UnicodeDataList, MissingFieldSeparatorIsInvalid) {
    // The first line is complete and could be kept, but the short second one fails the read as a
    // whole, so the caller gets no partial list.
    std::string path = writeTextFile("UnicodeData.txt", "00C5;NAME;Lu;0;L;0041 030A;;;;N;;;;;\n00C6;NAME;Lu;0\n");
    EXPECT_EQ(readingError([&] { UnicodeDataList::read(path.c_str()); }),
              "Reading from file \"" + path + "\": Invalid file format.");
}

const char* const unicodeDataPath = "/usr/share/unicode/UnicodeData.txt";

TEST(UnicodeDataList, PublishedDataExpandsAndLabels) {
    if (!std::ifstream(unicodeDataPath)) GTEST_SKIP() << unicodeDataPath << " is not installed";
    UnicodeDataList list = UnicodeDataList::read(unicodeDataPath);
    // These repeat the fixture's cases on the full data: 01FA needs two levels of expansion, and
    // 00A8 has a <compat> decomposition that starts with a space.
    EXPECT_EQ(expansionOf(list, 0x1FA), (CodePoints{0x41, 0x30A, 0x301}));
    EXPECT_EQ(expansionOf(list, 0xA8), (CodePoints{0x20, 0x308}));
    ASSERT_TRUE(list.find(0x1D15E));
    EXPECT_EQ(list[*list.find(0x1D15E)].label(), "U+0001D15E MUSICAL SYMBOL HALF NOTE");
}

}  // namespace
