#ifndef TOOL_GLYPH_NAMES_H
#define TOOL_GLYPH_NAMES_H

#include <cstdint>
#include <vector>

#include "util/shared_string.h"

// The glyph names of "glyphlist.txt" by code point.
class GlyphNameList {
public:
    static GlyphNameList read(const util::shared_string& fileName);

    // The listed name of codePoint (of its first line when several name it),
    // else "uni" with the code point's hexadecimal digits, e.g. "uni01FA".
    util::shared_string nameFor(uint32_t codePoint) const;

private:
    struct Entry {
        uint32_t codePoint;
        util::shared_string name;
    };

    std::vector<Entry> entries_;
};

#endif
