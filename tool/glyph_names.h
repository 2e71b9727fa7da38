#ifndef TOOL_GLYPH_NAMES_H
#define TOOL_GLYPH_NAMES_H

#include <cstdint>
#include <vector>

#include "util/counted_ptr.h"
#include "util/mapped_file.h"
#include "util/shared_string.h"

namespace OpenType {
class Font;
}

// The glyph names of "glyphlist.txt" by code point.
class GlyphNameList {
public:
    static GlyphNameList read(const util::shared_string& fileName);

    // The listed name of codePoint (of its first line when several name it),
    // else "uni" with the code point's hexadecimal digits, e.g. "uni01FA".
    util::shared_string nameFor(uint32_t codePoint) const;
    // The name of a new glyph for codePoint that no glyph of the font has,
    // so that tools finding glyphs by name take the right one: nameFor's
    // where free, else "uniXXXX" ("uXXXXX" above U+FFFF) where free, else
    // that name with the first free suffix ".1", ".2", ...
    util::shared_string freeNameFor(uint32_t codePoint, OpenType::Font& font) const;

private:
    // A name is a part of the file, which the list keeps mapped: no string
    // per line, and only the few names asked for become strings.
    struct Entry {
        uint32_t codePoint;
        uint32_t nameOffset;
        uint32_t nameLength;
    };

    // The published list is in name order: the entries are found by a hash
    // table on their code points, which costs a fraction of sorting them;
    // against std::unordered_map it saves 2 to 3% of a whole run's
    // instructions and page faults.
    void index();
    size_t slotOf(uint32_t codePoint) const;

    std::vector<Entry> entries_;
    util::counted_ptr<const util::MappedFile> file_;
    // One more than the index of the first entry for a code point, or 0 for
    // an empty slot; at most half of the slots are used, their count a power
    // of two.
    std::vector<uint32_t> slots_;
};

#endif
