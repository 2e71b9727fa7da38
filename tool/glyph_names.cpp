#include "tool/glyph_names.h"

#include <algorithm>

#include "tool/data_file.h"
#include "tool/unicode_data.h"

GlyphNameList GlyphNameList::read(const util::shared_string& fileName) {
    GlyphNameList list;
    // A line "name;code code ..." names only its first code point.
    readDataFile(fileName, [&list](DataLine& line) {
        std::string_view name = line.field();
        uint32_t offset = static_cast<uint32_t>(list.names_.size());
        list.names_.append(name);
        list.entries_.push_back({line.hexNumber(), offset, static_cast<uint32_t>(name.size())});
    });
    // Stable, so that the first of several lines for one code point is found.
    // The published list is in order already.
    auto byCodePoint = [](const Entry& a, const Entry& b) { return a.codePoint < b.codePoint; };
    if (!std::is_sorted(list.entries_.begin(), list.entries_.end(), byCodePoint))
        std::stable_sort(list.entries_.begin(), list.entries_.end(), byCodePoint);
    return list;
}

util::shared_string GlyphNameList::nameFor(uint32_t codePoint) const {
    auto found = std::lower_bound(entries_.begin(), entries_.end(), codePoint,
                                  [](const Entry& entry, uint32_t wanted) { return entry.codePoint < wanted; });
    if (found != entries_.end() && found->codePoint == codePoint)
        return util::shared_string(names_.data() + found->nameOffset, found->nameLength);
    return "uni" + codePointDigits(codePoint);
}
