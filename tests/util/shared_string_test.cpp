/*
 * Exercises shared_string through its content, its lengths and the addresses of its characters.
 * Two strings with the same begin() share one representation, which is how the tests tell sharing
 * from copying; appending to one holder or terminating it must then leave the others as they were.
 * Cases where a string is its own source cover growth that replaces the buffer being read. The
 * rest covers ordering, substrings, number formatting, escaping, strings made together in one
 * block, and the range checks of the checked integer helpers.
 */
#include "util/shared_string.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "util/checked.h"

namespace {

// Reads from begin() to end() rather than through c_str(), so zero bytes inside the text count and
// the string under test is not terminated by looking at it.
std::string str(const util::shared_string& s) { return std::string(s.begin(), s.end()); }

TEST(SharedString, EmptyFormsHaveNoRepresentation) {
    EXPECT_TRUE(util::shared_string("").empty());
    EXPECT_TRUE(util::shared_string(static_cast<const char*>(nullptr)).empty());
    EXPECT_TRUE(util::shared_string("abc", 0u).empty());
    EXPECT_EQ(util::shared_string().begin(), nullptr);
    EXPECT_EQ(util::shared_string().length(), 0u);
}

TEST(SharedString, AppendingKeepsTheContentAcrossGrowth) {
    // Pieces of many sizes, some fitting the room left and some not; every
    // character differs from its neighbours, so a misplaced copy shows.
    util::shared_string s;
    std::string expected;
    for (uint32_t size : {1, 7, 1, 8, 9, 15, 100, 1, 1000, 3, 5000}) {
        std::string piece;
        // The character at position n of the whole text is 'a' + n % 26, across piece borders too:
        // after the first piece "a" the second is "bcdefgh".
        for (uint32_t i = 0; i < size; ++i) piece += static_cast<char>('a' + (expected.size() + i) % 26);
        s += piece.c_str();
        expected += piece;
        ASSERT_EQ(str(s), expected) << size;
        EXPECT_GE(s.capacity(), s.length());
    }
}

TEST(SharedString, AppendsItsOwnCharacters) {
    // Growing replaces the buffer that the appended characters are read from;
    // doubling up to 12 KB grows it on the way, whatever the growth policy.
    util::shared_string s("abc");
    std::string expected = "abc";
    // Twelve doublings of 3 characters give 3 * 4096 = 12288.
    for (int i = 0; i < 12; ++i) {
        s += s;
        expected += expected;
    }
    ASSERT_EQ(str(s), expected);
    // Here the source starts one character inside the string's own buffer, so a growth that reads
    // from the start of the old characters would show.
    s.append(s.begin() + 1, s.length() - 1);
    expected += expected.substr(1);
    EXPECT_EQ(str(s), expected);
    util::shared_string own("12345");
    own += own.c_str();
    EXPECT_EQ(str(own), "1234512345");
}

TEST(SharedString, AppendCopiesASharedRepresentation) {
    util::shared_string a("abc");
    util::shared_string b = a;
    b += "def";
    EXPECT_EQ(str(a), "abc");
    EXPECT_EQ(str(b), "abcdef");
    util::shared_string c;
    c += a;  // an empty string takes over the other's representation
    EXPECT_EQ(c.begin(), a.begin());
    // c still shares the representation of a, so appending a to itself has to leave the three
    // characters of c alone.
    a += a;
    EXPECT_EQ(str(a), "abcabc");
    EXPECT_EQ(str(c), "abc");
}

TEST(SharedString, ConcatenationSharesAnOperandWhenTheOtherIsEmpty) {
    util::shared_string a("abc");
    EXPECT_EQ((a + "").begin(), a.begin());
    EXPECT_EQ(("" + a).begin(), a.begin());
    EXPECT_EQ((util::shared_string() + a).begin(), a.begin());
    EXPECT_EQ(str(a + 'd'), "abcd");
    EXPECT_EQ(str("x" + a + "y"), "xabcy");
    EXPECT_EQ(str(a), "abc");
}

TEST(SharedString, LessThanComparesUnsignedBytes) {
    using util::shared_string;
    EXPECT_TRUE(shared_string("a") < shared_string("ab"));
    EXPECT_TRUE(shared_string("ab") < shared_string("b"));
    EXPECT_TRUE(shared_string() < shared_string("a"));
    EXPECT_FALSE(shared_string() < shared_string());
    EXPECT_FALSE(shared_string("a") < shared_string("a"));
    // Where char is signed, \xE9 is negative and a plain char comparison would put it before 'z'
    // (0x7A).
    EXPECT_TRUE(shared_string("z") < shared_string("\xE9"));
    EXPECT_EQ(shared_string("ab"), shared_string("ab"));
    EXPECT_NE(shared_string("ab"), shared_string("abc"));
}

TEST(SharedString, SubstringStopsAtTheEnd) {
    util::shared_string s("abcdef");
    EXPECT_EQ(str(s.substring(s.begin() + 2, 3)), "cde");
    // Only two characters follow position 4, so the 10 asked for are cut to "ef" instead of
    // reading past the end.
    EXPECT_EQ(str(s.substring(s.begin() + 4, 10)), "ef");
    EXPECT_EQ(str(s.substring(s.begin() + 1)), "bcdef");
    EXPECT_TRUE(s.substring(s.end(), 2).empty());
}

TEST(SharedString, TerminatedTextDoesNotChangeTheContent) {
    util::shared_string s("12345678");
    util::shared_string shared = s;
    // The string shares its characters with another holder when it is terminated; the terminator
    // must count in the length of neither.
    EXPECT_STREQ(s.c_str(), "12345678");
    EXPECT_EQ(s.length(), 8u);
    EXPECT_EQ(str(shared), "12345678");
    EXPECT_STREQ(util::shared_string().c_str(), "");
    s = s.c_str();  // its own text, read before the old characters are released
    EXPECT_EQ(str(s), "12345678");
}

TEST(SharedString, FormatsNumbers) {
    // digits is a minimum, not a width: 255 in base 16 is padded to "00FF" for 4, while 65536
    // keeps its five digits.
    struct Unsigned {
        uint32_t value, base, digits;
        const char* text;
    } unsignedCases[] = {{255, 16, 1, "FF"},
                         {255, 16, 4, "00FF"},
                         {0, 10, 1, "0"},
                         {65536, 16, 4, "10000"},
                         {0x1D15E, 16, 8, "0001D15E"},
                         {0xFFFFFFFF, 10, 1, "4294967295"},
                         {35, 36, 1, "Z"},
                         {5, 2, 1, "101"}};
    for (const Unsigned& c : unsignedCases) EXPECT_EQ(str(util::shared_string(c.value, c.base, c.digits)), c.text);
    // The sign does not count among the digits, so -3 with 4 digits is "-0003". INT32_MIN is the
    // edge case because its magnitude, 2147483648, does not fit in an int32_t.
    struct Signed {
        int32_t value;
        uint32_t digits;
        const char* text;
    } signedCases[] = {{-3, 1, "-3"}, {-3, 4, "-0003"}, {42, 1, "42"}, {INT32_MIN, 1, "-2147483648"}};
    for (const Signed& c : signedCases) EXPECT_EQ(str(util::shared_string(c.value, 10, c.digits)), c.text);
}

TEST(SharedString, PrintableEscapesEveryByteButPrintableAscii) {
    struct Case {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"glyph.1 ~!", "glyph.1 ~!"},
        {"", ""},
        {"a\nb", "a\\x0Ab"},
        {"\x1B[2J", "\\x1B[2J"},
        {std::string("\0\x1F\x7F\x80\xFF", 5), "\\x00\\x1F\\x7F\\x80\\xFF"},
        // A backslash of the text itself cannot pass for an escape.
        {"\\x0A", "\\x5Cx0A"},
    };
    for (const Case& c : cases) {
        // The length is passed along because one case begins with a zero byte, where reading up to
        // a terminator would stop at once.
        util::shared_string bytes(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(str(util::printable(bytes)), c.text) << c.text;
    }
    // Text with nothing to escape is shared, not copied.
    util::shared_string clean("glyph");
    EXPECT_EQ(util::printable(clean).begin(), clean.begin());
}

TEST(SharedString, WritesItsCharacters) {
    std::ostringstream out;
    out << util::shared_string("a\0b", 3u) << util::shared_string();
    EXPECT_EQ(out.str(), std::string("a\0b", 3));
}

TEST(SharedString, StringsMadeInOneBlockAreOrdinaryStrings) {
    // Lengths around the 8-byte alignment of the block, and empty texts,
    // which get no representation.
    std::vector<std::string> texts = {"a", "", "abcdefg", "abcdefgh", "abcdefghi", std::string(300, 'x'), ""};
    std::vector<std::string_view> views(texts.begin(), texts.end());
    std::vector<util::shared_string> made = util::shared_string::inOneBlock(views);
    ASSERT_EQ(made.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(str(made[i]), texts[i]) << i;
        EXPECT_EQ(made[i].empty(), texts[i].empty()) << i;
        EXPECT_EQ(made[i], util::shared_string(texts[i].c_str())) << i;
    }
    EXPECT_TRUE(util::shared_string::inOneBlock({}).empty());
    EXPECT_TRUE(util::shared_string::inOneBlock({"", ""})[1].empty());
}

TEST(SharedString, AStringMadeInOneBlockChangesAlone) {
    // Appending to one, or terminating it, moves it out of the block; the
    // others keep their characters, and the block lives as long as any of
    // them (the sanitizer build sees a premature or missing release).
    util::shared_string kept;
    {
        std::vector<util::shared_string> made = util::shared_string::inOneBlock({"abc", "def", "ghi"});
        // This copy holds the same characters as made[0], so the append below must not write into
        // them.
        util::shared_string appended = made[0];
        appended += "xyz";
        made[1] += "!";
        EXPECT_STREQ(made[2].c_str(), "ghi");
        EXPECT_EQ(str(made[0]), "abc");
        EXPECT_EQ(str(appended), "abcxyz");
        EXPECT_EQ(str(made[1]), "def!");
        EXPECT_GE(made[1].capacity(), made[1].length());
        // The vector is a temporary that ends with this statement, taking "jkl" with it; from then
        // on kept alone has to keep the block alive.
        kept = util::shared_string::inOneBlock({"jkl", "mno"})[1];
    }
    EXPECT_EQ(str(kept), "mno");
    // A capacity of 0 marks a string still in its block, with no room of its own to append into;
    // made[1], once appended to, has at least its length.
    EXPECT_EQ(kept.capacity(), 0u);
}

// Both ends of the 16-bit range pass and the next value beyond each throws. For the 64-bit sum,
// INT64_MAX is fine with -1 added but not with 1.
TEST(CheckedIntegers, SixteenBitRange) {
    EXPECT_EQ(util::checked_int16(-32768), -32768);
    EXPECT_EQ(util::checked_int16(32767), 32767);
    EXPECT_THROW(util::checked_int16(32768), util::overflow_exception);
    EXPECT_THROW(util::checked_int16(-32769), util::overflow_exception);
    EXPECT_THROW(util::checked_add(INT64_MAX, 1), util::overflow_exception);
    EXPECT_EQ(util::checked_add(INT64_MAX, -1), INT64_MAX - 1);
}

}  // namespace
