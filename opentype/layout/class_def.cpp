/*
 * Decodes class definition tables into one of two immutable forms, an array indexed from a start
 * glyph or a sorted list of ranges, and encodes glyph classes back into whichever format is
 * shorter. readClassDef looks at the format and hands the table to the matching constructor, with
 * decodeOnce between it and the callers. Lookups then go through classOf, which gives 0 for a
 * glyph the table does not list.
 */
#include "opentype/layout/class_def.h"

#include <algorithm>

#include "opentype/core/exception.h"
#include "opentype/layout/shared_structures.h"

namespace OpenType {

ClassDef::~ClassDef() = default;

ClassDefFormat1::ClassDefFormat1(DataPointer data) {
    data.advance(2);  // format
    startGlyph_ = data.readUInt16();
    uint16_t glyphCount = data.readUInt16();
    classValues_.reserve(glyphCount);
    for (uint16_t i = 0; i < glyphCount; ++i) classValues_.push_back(data.readUInt16());
}

uint16_t ClassDefFormat1::classOf(GlyphId glyph) const {
    // The first test keeps the subtraction from going negative, so the second can compare it with
    // the size as an unsigned number.
    if (glyph < startGlyph_ || size_t(glyph - startGlyph_) >= classValues_.size()) return 0;
    return classValues_[glyph - startGlyph_];
}

uint32_t ClassDefFormat1::classCount() const {
    auto largest = std::max_element(classValues_.begin(), classValues_.end());
    return largest == classValues_.end() ? 1 : uint32_t(*largest) + 1;
}

GlyphClasses ClassDefFormat1::glyphClasses() const {
    GlyphClasses classes;
    // A damaged table may list values past the last glyph id. With a start of 0xFFFE and four
    // values, the last two are dropped here instead of wrapping round to glyphs 0 and 1.
    for (size_t i = 0; i < classValues_.size() && startGlyph_ + i <= 0xFFFF; ++i)
        if (classValues_[i] != 0) classes.emplace_back(static_cast<GlyphId>(startGlyph_ + i), classValues_[i]);
    return classes;
}

ClassDefFormat2::ClassDefFormat2(DataPointer data) {
    data.advance(2);  // format
    uint16_t rangeCount = data.readUInt16();
    ranges_.reserve(rangeCount);
    for (uint16_t i = 0; i < rangeCount; ++i) {
        Range range;
        range.start = data.readUInt16();
        // Equal bounds count as overlap too: after a range ending at 20 the next must start at 21
        // or later. The binary search in classOf relies on this order.
        if (!ranges_.empty() && range.start <= ranges_.back().end) throw Exception("Class definition ranges overlap");
        range.end = data.readUInt16();
        if (range.end < range.start) throw Exception("Class definition range structure error");
        range.classValue = data.readUInt16();
        ranges_.push_back(range);
    }
}

uint16_t ClassDefFormat2::classOf(GlyphId glyph) const {
    // The ranges are increasing and disjoint: the first whose end is not
    // below glyph is the only one that can hold it.
    auto range =
        std::lower_bound(ranges_.begin(), ranges_.end(), glyph, [](const Range& r, GlyphId g) { return r.end < g; });
    return range != ranges_.end() && range->start <= glyph ? range->classValue : 0;
}

uint32_t ClassDefFormat2::classCount() const {
    uint32_t largest = 0;
    for (const Range& range : ranges_) largest = std::max<uint32_t>(largest, range.classValue);
    return largest + 1;
}

GlyphClasses ClassDefFormat2::glyphClasses() const {
    GlyphClasses classes;
    // The counter is wider than 16 bits because a range may end at 0xFFFF, where a 16-bit counter
    // would wrap to 0 and never pass the end.
    for (const Range& range : ranges_)
        for (uint32_t glyph = range.start; glyph <= range.end && range.classValue != 0; ++glyph)
            classes.emplace_back(static_cast<GlyphId>(glyph), range.classValue);
    return classes;
}

ClassDefPtr readClassDef(DataPointer data) {
    return SharedStructures::decodeOnce<ClassDef>(data, [](DataPointer at) -> ClassDefPtr {
        // Reads through a temporary pointer so that at stays on the format field, which both
        // constructors skip for themselves.
        uint16_t format = (at + 0).readUInt16();
        switch (format) {
            case 1:
                return util::make_counted<ClassDefFormat1>(at);
            case 2:
                return util::make_counted<ClassDefFormat2>(at);
            default:
                throw Exception("Unknown class definition table format " + util::shared_string(uint32_t(format)));
        }
    });
}

namespace {

// Runs of consecutive glyphs of one class.
std::vector<ClassDefFormat2::Range> classRanges(const GlyphClasses& classes) {
    // Extends the last run when the glyph follows it directly with the same class, which needs
    // input in glyph order. Glyphs 5, 6 and 8 of class 1 give the runs 5-6 and 8-8.
    std::vector<ClassDefFormat2::Range> ranges;
    for (const auto& [glyph, value] : classes) {
        if (!ranges.empty() && ranges.back().end + 1 == glyph && ranges.back().classValue == value)
            ranges.back().end = glyph;
        else
            ranges.push_back({glyph, glyph, value});
    }
    return ranges;
}

}  // namespace

BlockPtr encodeClassDef(const GlyphClasses& classes) {
    auto block = util::make_counted<MemoryBlock>();
    DataWriter writer(block);
    std::vector<ClassDefFormat2::Range> ranges = classRanges(classes);
    uint32_t span = classes.empty() ? 0 : classes.back().first - classes.front().first + 1u;
    // Compares the byte lengths of formats 1 and 2. Glyphs 10, 11 and 12 of classes 1, 2 and 1
    // take 12 bytes against 22, so format 1 is written; glyphs 10 and 500 of class 1 take 988
    // against 16, so format 2 is. An empty list compares 6 with 4 and goes to format 2 with no
    // ranges, so front() is not called on it.
    if (6 + 2 * span < 4 + 6 * uint64_t(ranges.size())) {
        writer.writeUInt16(1);
        writer.writeUInt16(classes.front().first);
        writer.writeUInt16(static_cast<uint16_t>(span));
        // The glyphs between the listed ones are of class 0.
        std::vector<uint16_t> values(span, 0);
        for (const auto& [glyph, value] : classes) values[glyph - classes.front().first] = value;
        for (uint16_t value : values) writer.writeUInt16(value);
        return block;
    }
    writer.writeUInt16(2);
    writer.writeUInt16(static_cast<uint16_t>(ranges.size()));
    for (const ClassDefFormat2::Range& range : ranges) {
        writer.writeUInt16(range.start);
        writer.writeUInt16(range.end);
        writer.writeUInt16(range.classValue);
    }
    return block;
}

}  // namespace OpenType
