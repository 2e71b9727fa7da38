#include "opentype/tables/post_name_numbers.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using OpenType::PostNameNumbers;

constexpr uint32_t own = PostNameNumbers::standardNameCount;

// The numbers of the names, entered one glyph after the other.
struct Numbered {
    explicit Numbered(std::vector<std::string> glyphNames) : names(std::move(glyphNames)), numbers(1) {
        for (size_t i = 0; i < names.size(); ++i) numbers.add(nameOf);
    }

    std::vector<std::string> names;
    std::function<std::string_view(uint32_t)> nameOf = [this](uint32_t glyph) {
        return std::string_view(names[glyph]);
    };
    PostNameNumbers numbers;
};

TEST(PostNameNumbers, StandardNamesByTheirIndexOthersByTheirFirstGlyph) {
    // The index grows past its room of one glyph on the way.
    Numbered font({".notdef", "A", "uni01D5", "dcroat", "uni01D5", "A", "uni01D5.1"});
    std::vector<uint32_t> numbers;
    for (uint32_t glyph = 0; glyph < font.names.size(); ++glyph) numbers.push_back(font.numbers.number(glyph));
    EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 36, own + 2, 257, own + 2, 36, own + 6}));
    EXPECT_EQ(font.numbers.glyphCount(), font.names.size());
}

TEST(PostNameNumbers, FindsTheFirstGlyphOfANameOnlyWhereAGlyphHasIt) {
    Numbered font({".notdef", "uni01D5", "A", "uni01D5", "A"});
    struct Case {
        const char* name;
        std::optional<uint32_t> glyph;
    } cases[] = {
        {"uni01D5", 1},
        {"A", 2},
        {".notdef", 0},
        // A standard name no glyph has; a name of no glyph.
        {"B", std::nullopt},
        {"uni01D6", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(font.numbers.glyphNamed(c.name, font.nameOf), c.glyph) << c.name;
    font.names.push_back("B");
    font.numbers.add(font.nameOf);
    EXPECT_EQ(font.numbers.glyphNamed("B", font.nameOf), 5u);
}

}  // namespace
