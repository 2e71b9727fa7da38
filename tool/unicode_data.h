#ifndef TOOL_UNICODE_DATA_H
#define TOOL_UNICODE_DATA_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "util/counted_ptr.h"
#include "util/mapped_file.h"
#include "util/shared_string.h"

// A code point in upper-case hexadecimal, 4 digits, or 8 above 0xFFFF.
util::shared_string codePointDigits(uint32_t codePoint);

// A character of the Unicode Character Database that has a decomposition.
class UnicodeCharacter {
public:
    UnicodeCharacter(uint32_t codePoint, std::vector<uint32_t> decomposition, util::shared_string name)
        : codePoint_(codePoint), decomposition_(std::move(decomposition)), name_(std::move(name)) {}

    uint32_t codePoint() const { return codePoint_; }
    const std::vector<uint32_t>& decomposition() const { return decomposition_; }
    const util::shared_string& name() const { return name_; }

    // "U+" with the code point's digits, a blank and the name, for example
    // "U+00C5 LATIN CAPITAL LETTER A WITH RING ABOVE".
    util::shared_string label() const;

private:
    uint32_t codePoint_;
    std::vector<uint32_t> decomposition_;
    util::shared_string name_;
};

// The characters of "UnicodeData.txt" that have a canonical or compatibility
// decomposition, in ascending code point order.
class UnicodeDataList {
public:
    static UnicodeDataList read(const util::shared_string& fileName);

    size_t size() const { return entries_.size(); }
    uint32_t codePointAt(size_t index) const { return entries_[index].codePoint; }
    // The character at index as read, made on each call.
    UnicodeCharacter operator[](size_t index) const;

    // The character at index with its decomposition expanded down to code
    // points that do not decompose further.
    util::counted_ptr<UnicodeCharacter> expandedAt(size_t index) const;

    // The canonical decomposition of the character at index, expanded through
    // canonical decompositions only; none for a compatibility character.
    std::optional<std::vector<uint32_t>> canonicalExpansionAt(size_t index) const;

    std::optional<size_t> find(uint32_t codePoint) const;

private:
    // The list holds all decompositions in one vector and its names where
    // they lie in the file it keeps mapped, not a vector and a string per
    // character: a character becomes an object only when asked for.
    struct Entry {
        uint32_t codePoint;
        uint32_t firstComponent;
        uint32_t componentCount;
        uint32_t nameOffset;
        uint32_t nameLength;
        bool canonical;
    };

    class Reader;
    struct ExpansionPath;

    const uint32_t* componentsOf(const Entry& entry) const { return components_.data() + entry.firstComponent; }
    util::shared_string nameOf(const Entry& entry) const;
    void appendExpansion(size_t index, ExpansionPath& path, std::vector<uint32_t>& result, bool canonicalOnly) const;

    std::vector<Entry> entries_;
    std::vector<uint32_t> components_;
    util::counted_ptr<const util::MappedFile> file_;
};

#endif
