#include "tool/glyph_names.h"

#include <algorithm>

#include "tool/data_file.h"
#include "tool/unicode_data.h"

GlyphNameList GlyphNameList::read(const util::shared_string& fileName) {
    GlyphNameList list;
    // A line "name;code code ..." names only its first code point.
    readDataFile(fileName, [&list](DataLine& line) {
        std::string_view name = line.field();
        list.entries_.push_back({line.hexNumber(), util::shared_string(name.data(), name.data() + name.size())});
    });
    // Stable, so that the first of several lines for one code point is found.
    std::stable_sort(list.entries_.begin(), list.entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.codePoint < b.codePoint; });
    return list;
}

util::shared_string GlyphNameList::nameFor(uint32_t codePoint) const {
    auto found = std::lower_bound(entries_.begin(), entries_.end(), codePoint,
                                  [](const Entry& entry, uint32_t wanted) { return entry.codePoint < wanted; });
    if (found != entries_.end() && found->codePoint == codePoint) return found->name;
    return "uni" + codePointDigits(codePoint);
}
