#include "opentype/core/tag.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using OpenType::Tag;

std::string text(const Tag& tag) {
    util::shared_string text = tag.text();
    return std::string(text.begin(), text.end());
}

TEST(Tag, TextDropsTrailingBlanksButKeepsOneCharacter) {
    struct Case {
        Tag tag;
        std::string text;
    };
    const Case cases[] = {
        {Tag("head"), "head"},
        {Tag("cvt "), "cvt"},
        {Tag("a b "), "a b"},
        {Tag("x   "), "x"},
        {Tag("    "), " "},
        {Tag(" a  "), " a"},
        {Tag("OS/2"), "OS/2"},
        // Bytes that are not printable ASCII print escaped, blanks after
        // them dropped as ever.
        {Tag(), "\\x00\\x00\\x00\\x00"},
        {Tag(0x0A, 0x0E, 0x09, 0x02), "\\x0A\\x0E\\x09\\x02"},
        {Tag(0x1B, '[', 'J', ' '), "\\x1B[J"},
        {Tag(0xE9, 't', 0x7F, ' '), "\\xE9t\\x7F"},
        {Tag('a', '\\', ' ', ' '), "a\\x5C"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.tag), c.text);
}

TEST(Tag, OrdersByUnsignedBytesUpToTheFirstZero) {
    struct Case {
        Tag before, after;
    };
    // 0xE9 must sort after 'z', 0x7A; as a signed char it would be negative and come first.
    const Case ordered[] = {
        {Tag("OS/2"), Tag("cmap")},               // capitals first
        {Tag("cvt "), Tag("cvta")},               // a blank sorts before letters
        {Tag("zzzz"), Tag(0xE9, 'a', 'a', 'a')},  // bytes compare unsigned
        {Tag(), Tag("    ")},                     // no tag is before every tag
        {Tag('a', 0, 0, 0), Tag("a   ")},
    };
    for (const Case& c : ordered) {
        EXPECT_TRUE(c.before < c.after) << text(c.before) << " < " << text(c.after);
        EXPECT_FALSE(c.after < c.before);
        EXPECT_NE(c.before, c.after);
    }
    // Bytes after a zero do not count.
    EXPECT_EQ(Tag('a', 0, 'x', 'y'), Tag('a', 0, 'z', 'w'));
    EXPECT_FALSE(Tag('a', 0, 'x', 'y') < Tag('a', 0, 'z', 'w'));
}

}  // namespace
