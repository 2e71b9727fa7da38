#ifndef OPENTYPE_GPOS_SUBTABLE_READING_H
#define OPENTYPE_GPOS_SUBTABLE_READING_H

#include <cstdint>

#include "opentype/core/exception.h"
#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/layout/anchor.h"
#include "opentype/layout/coverage.h"

namespace OpenType {

class LayoutFont;

// Reads a 16-bit offset at data and decodes the coverage table it gives,
// counted from subtable.
inline CoveragePtr readCoverageAt(const DataPointer& subtable, DataPointer& data, LayoutFont* font) {
    return readCoverage(subtable + data.readUInt16(), font);
}

// The anchor at origin + offset; an offset of 0 is no anchor: the glyph has
// none there (for a mark class, an entry or an exit).
inline OptionalAnchor readOptionalAnchor(const DataPointer& origin, uint16_t offset) {
    if (offset == 0) return std::nullopt;
    return readAnchor(origin + offset);
}

// A positioning subtable whose record count disagrees with its coverage or
// class definitions; the pair subtables share the wording of single
// positioning.
[[noreturn]] inline void throwCountMismatch() {
    throw Exception("Number of glyphs in coverage table does not equal number in single positioning lookup");
}

// Whether coverage covers glyph with an index below recordCount, storing the
// index. The counts of a subtable's records match its coverage's glyph count,
// yet a damaged format 2 coverage can still give larger indices: such a glyph
// counts as not covered.
inline bool findRecord(const Coverage& coverage, GlyphId glyph, size_t recordCount, uint16_t& index) {
    return coverage.find(glyph, &index) && index < recordCount;
}

}  // namespace OpenType

#endif
