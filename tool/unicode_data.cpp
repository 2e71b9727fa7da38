#include "tool/unicode_data.h"

#include <algorithm>

#include "opentype/core/exception.h"
#include "opentype/core/limits.h"
#include "tool/data_file.h"

namespace {

// Fields 0 (code point), 1 (name) and 5 (decomposition) of a line; only the
// canonical and "<compat>" decompositions count, other formatting tags read
// as no decomposition at all. Most lines have none: they are dropped before
// anything is copied.
void parseCharacter(DataLine& line, std::vector<UnicodeCharacter>& characters) {
    uint32_t codePoint = line.hexNumber();
    line.skipField();
    std::string_view name = line.field();
    line.skipFields(3);
    if (line.nextIs(';')) return;
    std::vector<uint32_t> decomposition;
    for (;;) {
        line.skipText("<compat> ");
        uint32_t component = line.hexNumber();
        if (component == 0) break;
        if (decomposition.size() == OpenType::limits::maxDecompositionLength)
            throw OpenType::Exception("Invalid file format");
        decomposition.push_back(component);
        if (line.nextIs(' ')) line.advance();
    }
    if (decomposition.empty()) return;
    characters.emplace_back(codePoint, std::move(decomposition),
                            util::shared_string(name.data(), name.data() + name.size()));
}

bool byCodePoint(const UnicodeCharacter& a, const UnicodeCharacter& b) { return a.codePoint() < b.codePoint(); }

}  // namespace

util::shared_string codePointDigits(uint32_t codePoint) {
    return util::shared_string(codePoint, 16, codePoint > 0xFFFF ? 8 : 4);
}

util::shared_string UnicodeCharacter::label() const { return "U+" + codePointDigits(codePoint_) + " " + name_; }

UnicodeDataList UnicodeDataList::read(const util::shared_string& fileName) {
    UnicodeDataList list;
    readDataFile(fileName, [&list](DataLine& line) { parseCharacter(line, list.characters_); });
    // The published file is in order already.
    if (!std::is_sorted(list.characters_.begin(), list.characters_.end(), byCodePoint))
        std::stable_sort(list.characters_.begin(), list.characters_.end(), byCodePoint);
    return list;
}

util::counted_ptr<UnicodeCharacter> UnicodeDataList::expandedAt(size_t index) const {
    std::vector<size_t> expanding;
    std::vector<uint32_t> expanded;
    appendExpansion(index, expanding, expanded);
    const UnicodeCharacter& character = characters_[index];
    return util::make_counted<UnicodeCharacter>(character.codePoint(), std::move(expanded), character.name());
}

// A damaged file may lead a decomposition back to a character that is being
// expanded; that code point is then kept as it is instead of recursing.
void UnicodeDataList::appendExpansion(size_t index, std::vector<size_t>& expanding,
                                      std::vector<uint32_t>& result) const {
    expanding.push_back(index);
    for (uint32_t codePoint : characters_[index].decomposition()) {
        std::optional<size_t> found = find(codePoint);
        bool withinBounds = expanding.size() < OpenType::limits::maxExpansionDepth &&
                            result.size() < OpenType::limits::maxDecompositionLength;
        if (found && withinBounds && std::find(expanding.begin(), expanding.end(), *found) == expanding.end())
            appendExpansion(*found, expanding, result);
        else
            result.push_back(codePoint);
    }
    expanding.pop_back();
}

std::optional<size_t> UnicodeDataList::find(uint32_t codePoint) const {
    auto found = std::lower_bound(
        characters_.begin(), characters_.end(), codePoint,
        [](const UnicodeCharacter& character, uint32_t wanted) { return character.codePoint() < wanted; });
    if (found == characters_.end() || found->codePoint() != codePoint) return std::nullopt;
    return static_cast<size_t>(found - characters_.begin());
}
