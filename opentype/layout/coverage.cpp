#include "opentype/layout/coverage.h"

#include <algorithm>

#include "opentype/core/exception.h"
#include "opentype/font/font.h"
#include "opentype/layout/shared_structures.h"

namespace OpenType {

namespace {

void checkInRange(GlyphId lastGlyph, uint16_t numGlyphs) {
    if (lastGlyph >= numGlyphs) {
        throw Exception("Coverage table glyphs are out of range: glyph " + util::shared_string(uint32_t(lastGlyph)) +
                        " does not exist");
    }
}

}  // namespace

Coverage::~Coverage() = default;

CoverageFormat1::CoverageFormat1(DataPointer data, uint16_t numGlyphs) {
    data.advance(2);  // format
    uint16_t glyphCount = data.readUInt16();
    glyphs_.reserve(glyphCount);
    for (uint16_t i = 0; i < glyphCount; ++i) {
        GlyphId glyph = data.readUInt16();
        if (!glyphs_.empty() && glyph <= glyphs_.back()) {
            throw Exception(
                "Coverage table glyphs are not in increasing order: " + util::shared_string(uint32_t(glyphs_.back())) +
                " comes before " + util::shared_string(uint32_t(glyph)));
        }
        glyphs_.push_back(glyph);
    }
    // The list is increasing, so its last glyph is the largest.
    if (!glyphs_.empty()) checkInRange(glyphs_.back(), numGlyphs);
}

bool CoverageFormat1::find(GlyphId glyph, uint16_t* index) const {
    auto found = std::lower_bound(glyphs_.begin(), glyphs_.end(), glyph);
    if (found == glyphs_.end() || *found != glyph) return false;
    if (index != nullptr) *index = static_cast<uint16_t>(found - glyphs_.begin());
    return true;
}

uint32_t CoverageFormat1::glyphCount() const { return static_cast<uint32_t>(glyphs_.size()); }

GlyphId CoverageFormat1::lastGlyph() const { return glyphs_.empty() ? 0 : glyphs_.back(); }

CoverageFormat2::CoverageFormat2(DataPointer data, uint16_t numGlyphs) {
    data.advance(2);  // format
    uint16_t rangeCount = data.readUInt16();
    ranges_.reserve(rangeCount);
    for (uint16_t i = 0; i < rangeCount; ++i) {
        Range range;
        range.start = data.readUInt16();
        range.end = data.readUInt16();
        range.startCoverageIndex = data.readUInt16();
        if (!ranges_.empty() && range.start <= ranges_.back().end) {
            throw Exception("Coverage table ranges should be in increasing order");
        }
        ranges_.push_back(range);
    }
    if (!ranges_.empty()) checkInRange(ranges_.back().end, numGlyphs);
}

bool CoverageFormat2::find(GlyphId glyph, uint16_t* index) const {
    // Written out rather than std::lower_bound: a range may end below its own
    // start, so the starts need not be sorted, and the search must still
    // follow the simple left/right rule.
    size_t low = 0;
    size_t high = ranges_.size();
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        const Range& range = ranges_[middle];
        if (glyph < range.start) {
            high = middle;
        } else if (glyph > range.end) {
            low = middle + 1;
        } else {
            if (index != nullptr) *index = static_cast<uint16_t>(glyph + range.startCoverageIndex - range.start);
            return true;
        }
    }
    return false;
}

uint32_t CoverageFormat2::glyphCount() const {
    uint32_t count = 0;
    for (const Range& range : ranges_) count += uint32_t(static_cast<uint16_t>(range.end - range.start)) + 1;
    return count;
}

GlyphId CoverageFormat2::lastGlyph() const { return ranges_.empty() ? 0 : ranges_.back().end; }

CoveragePtr readCoverage(DataPointer data, Font* font) {
    return SharedStructures::decodeOnce<Coverage>(data, [font](DataPointer at) -> CoveragePtr {
        uint16_t format = (at + 0).readUInt16();
        switch (format) {
            case 1:
                return util::make_counted<CoverageFormat1>(at, font->numGlyphs());
            case 2:
                return util::make_counted<CoverageFormat2>(at, font->numGlyphs());
            default:
                throw Exception("Unknown coverage table version " + util::shared_string(uint32_t(format)));
        }
    });
}

}  // namespace OpenType
