#ifndef OPENTYPE_LAYOUT_CLASS_DEF_H
#define OPENTYPE_LAYOUT_CLASS_DEF_H

#include <cstdint>
#include <utility>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "util/counted_ptr.h"

namespace OpenType {

// Glyphs with their nonzero classes, in glyph order.
using GlyphClasses = std::vector<std::pair<GlyphId, uint16_t>>;

// A class definition table: a 16-bit class for each glyph it lists, 0 for
// every other glyph. Immutable once decoded.
class ClassDef {
public:
    virtual ~ClassDef();
    virtual uint16_t classOf(GlyphId glyph) const = 0;
    // The largest class value plus one (1 when only class 0 occurs). Kept
    // wider than a class so that a class of 0xFFFF does not wrap it to 0.
    virtual uint32_t classCount() const = 0;
    // Every glyph of a nonzero class with its class.
    virtual GlyphClasses glyphClasses() const = 0;
};

using ClassDefPtr = util::counted_ptr<ClassDef>;

// A start glyph and one class value for each glyph from there on.
class ClassDefFormat1 : public ClassDef {
public:
    explicit ClassDefFormat1(DataPointer data);
    uint16_t classOf(GlyphId glyph) const override;
    uint32_t classCount() const override;
    GlyphClasses glyphClasses() const override;

private:
    GlyphId startGlyph_;
    std::vector<uint16_t> classValues_;
};

// Ranges of glyphs sharing a class, in increasing glyph order.
class ClassDefFormat2 : public ClassDef {
public:
    explicit ClassDefFormat2(DataPointer data);
    uint16_t classOf(GlyphId glyph) const override;
    uint32_t classCount() const override;
    GlyphClasses glyphClasses() const override;

    struct Range {
        GlyphId start;
        GlyphId end;
        uint16_t classValue;
    };

private:
    std::vector<Range> ranges_;
};

// Decodes the class definition table that data points at.
ClassDefPtr readClassDef(DataPointer data);

// The class definition table of these nonzero classes in the smaller of its
// two formats (format 2 when they are as long).
BlockPtr encodeClassDef(const GlyphClasses& classes);

}  // namespace OpenType

#endif
