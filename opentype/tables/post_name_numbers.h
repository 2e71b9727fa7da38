#ifndef OPENTYPE_TABLES_POST_NAME_NUMBERS_H
#define OPENTYPE_TABLES_POST_NAME_NUMBERS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "opentype/core/name_index.h"

namespace OpenType {

// The standard Macintosh glyph names in their published order; a version 2.0
// 'post' table refers to them by index.
extern const std::array<const char*, 258> StandardGlyphNames;

// The glyphs' names found by their text and numbered as a version 2.0 'post'
// table needs them: a standard name by its index, any other name by 258 plus
// the first glyph that has it. One index serves the font, which finds out
// whether a name is free for each glyph it adds, and the 'post' writer, which
// gives each name its string once: built twice, it cost a run about 2% of its
// instructions on DejaVu Sans. Each operation is given glyphName(glyph), the
// text of a glyph's name, for the glyphs entered before.
class PostNameNumbers {
public:
    static constexpr uint32_t standardNameCount = 258;

    // Room for `glyphs` glyphs before the index grows.
    explicit PostNameNumbers(size_t glyphs = 0);

    // Enters the next glyph, the first not entered yet.
    template <class GlyphName>
    void add(const GlyphName& glyphName) {
        auto glyph = static_cast<uint32_t>(numbers_.size());
        auto [number, added] = index_.insert(standardNameCount + glyph, textOf(glyphName));
        if (!added && number < standardNameCount && firstWithStandardName_[number] == noGlyph)
            firstWithStandardName_[number] = glyph;
        numbers_.push_back(number);
    }

    // The first glyph with this name, if one has it.
    template <class GlyphName>
    std::optional<uint32_t> glyphNamed(std::string_view name, const GlyphName& glyphName) const {
        std::optional<uint32_t> number = index_.find(name, textOf(glyphName));
        if (!number) return std::nullopt;
        if (*number >= standardNameCount) return *number - standardNameCount;
        uint32_t glyph = firstWithStandardName_[*number];
        if (glyph == noGlyph) return std::nullopt;
        return glyph;
    }

    // The number of the glyph's name.
    uint32_t number(uint32_t glyph) const { return numbers_[glyph]; }
    size_t glyphCount() const noexcept { return numbers_.size(); }

private:
    static constexpr uint32_t noGlyph = UINT32_MAX;

    template <class GlyphName>
    static auto textOf(const GlyphName& glyphName) {
        return [&glyphName](uint32_t number) -> std::string_view {
            return number < standardNameCount ? std::string_view(StandardGlyphNames[number])
                                              : glyphName(number - standardNameCount);
        };
    }

    NameIndex index_;
    std::vector<uint32_t> numbers_;
    std::array<uint32_t, standardNameCount> firstWithStandardName_;
};

}  // namespace OpenType

#endif
