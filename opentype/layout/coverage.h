#ifndef OPENTYPE_LAYOUT_COVERAGE_H
#define OPENTYPE_LAYOUT_COVERAGE_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "util/counted_ptr.h"

namespace OpenType {

class LayoutFont;
class FontFile;

// The set of glyphs a lookup subtable applies to, each with its coverage
// index. Immutable once decoded; both formats answer by binary search.
class Coverage {
public:
    virtual ~Coverage();
    // Whether glyph is covered; if so and index is given, stores its coverage
    // index there. An uncovered glyph leaves index untouched.
    virtual bool find(GlyphId glyph, uint16_t* index = nullptr) const = 0;
    virtual uint32_t glyphCount() const = 0;
    virtual GlyphId lastGlyph() const = 0;
};

using CoveragePtr = util::counted_ptr<Coverage>;

// A strictly increasing list of glyphs; the index is the list position.
class CoverageFormat1 : public Coverage {
public:
    // numGlyphs is the font's glyph count, which every glyph must stay below.
    // Glyphs out of order fail, unless disorderReport is given: then each
    // glyph takes the index of its first entry, and the first glyph out of
    // order is reported to it as a warning.
    CoverageFormat1(DataPointer data, uint16_t numGlyphs, FontFile* disorderReport = nullptr);
    bool find(GlyphId glyph, uint16_t* index = nullptr) const override;
    uint32_t glyphCount() const override;
    GlyphId lastGlyph() const override;

private:
    void sortFirstEntries();

    // Sorted, each glyph once.
    std::vector<GlyphId> glyphs_;
    // The coverage index of each of glyphs_ when it is not its position,
    // which only a table out of order makes so; otherwise empty.
    std::vector<uint16_t> indices_;
    uint32_t entryCount_ = 0;
};

// Increasing glyph ranges, each with the coverage index of its start.
class CoverageFormat2 : public Coverage {
public:
    // Ranges out of order are read as in format 1, each glyph taking its
    // index from the first range that covers it.
    CoverageFormat2(DataPointer data, uint16_t numGlyphs, FontFile* disorderReport = nullptr);
    bool find(GlyphId glyph, uint16_t* index = nullptr) const override;
    uint32_t glyphCount() const override;
    GlyphId lastGlyph() const override;

    struct Range {
        GlyphId start;
        GlyphId end;
        uint16_t startCoverageIndex;
    };

private:
    std::vector<Range> ranges_;
    uint32_t glyphCount_ = 0;
    // The lowest start and the highest end of the ranges that hold a glyph
    // (one may end below its start): no glyph outside them is covered.
    GlyphId lowest_ = 0xFFFF;
    GlyphId highest_ = 0;
};

// Decodes the coverage table that data points at, checking its glyphs against
// the font's glyph count. In full layout mode entries out of order are read
// and reported, not refused.
CoveragePtr readCoverage(DataPointer data, LayoutFont* font);

}  // namespace OpenType

#endif
