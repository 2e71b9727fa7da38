#ifndef TESTS_SUPPORT_LAYOUT_TABLES_H
#define TESTS_SUPPORT_LAYOUT_TABLES_H

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "support/bytes.h"

namespace testing_support {

struct ClassRange {
    uint16_t start;
    uint16_t end;
    uint16_t classValue;
};

// A format 2 class definition table with one record per range.
inline Bytes classDefFormat2(std::initializer_list<ClassRange> ranges) {
    Bytes bytes = Bytes().u16(2).u16(static_cast<uint16_t>(ranges.size()));
    for (const ClassRange& range : ranges) bytes.u16(range.start).u16(range.end).u16(range.classValue);
    return bytes;
}

// A version 1.0 'GDEF' table holding the given glyph class and mark
// attachment class definitions; an empty one gets offset 0.
inline Bytes gdefTable(const Bytes& glyphClassDef, const Bytes& markAttachClassDef = Bytes()) {
    const uint32_t headerSize = 12;
    uint32_t glyphClassOffset = glyphClassDef.size() == 0 ? 0 : headerSize;
    uint32_t markAttachOffset = markAttachClassDef.size() == 0 ? 0 : headerSize + uint32_t(glyphClassDef.size());
    return Bytes()
        .u32(0x00010000)
        .u16(glyphClassOffset)
        .u16(0)
        .u16(0)
        .u16(markAttachOffset)
        .append(glyphClassDef)
        .append(markAttachClassDef);
}

// A version 1.2 'GDEF' table with a glyph class definition and mark glyph
// sets (version 1.3 adds an item variation store offset of 0).
inline Bytes gdefTableWithMarkSets(const Bytes& glyphClassDef, const std::vector<std::vector<uint16_t>>& markSets,
                                   uint32_t version = 0x00010002) {
    uint32_t headerSize = version == 0x00010003 ? 18 : 14;
    uint32_t setsOffset = headerSize + uint32_t(glyphClassDef.size());
    Bytes header = Bytes().u32(version).u16(headerSize).u16(0).u16(0).u16(0).u16(setsOffset);
    if (version == 0x00010003) header.u32(0);
    Bytes sets = Bytes().u16(1).u16(static_cast<uint32_t>(markSets.size()));
    uint32_t coverageOffset = 4 + 4 * uint32_t(markSets.size());
    Bytes coverages;
    for (const std::vector<uint16_t>& glyphs : markSets) {
        sets.u32(coverageOffset + uint32_t(coverages.size()));
        coverages.u16(1).u16(static_cast<uint32_t>(glyphs.size()));
        for (uint16_t glyph : glyphs) coverages.u16(glyph);
    }
    return header.append(glyphClassDef).append(sets).append(coverages);
}

}  // namespace testing_support

#endif
