#ifndef OPENTYPE_LAYOUT_COMPOSITE_STAND_INS_H
#define OPENTYPE_LAYOUT_COMPOSITE_STAND_INS_H

#include <optional>
#include <vector>

#include "opentype/core/types.h"
#include "opentype/layout/glyph_string.h"

namespace OpenType {

class LayoutFont;

// A new composite glyph with the glyphs its decomposition was shaped into.
// Next to other glyphs it stands in for that sequence: a glyph before it
// meets the first glyph of the sequence, a glyph after it the last one, so
// kerning takes its pairs from those glyphs.
class CompositeStandIns {
public:
    CompositeStandIns(GlyphId composite, std::vector<GlyphId> shaped)
        : composite_(composite), shaped_(std::move(shaped)) {}

    GlyphId composite() const noexcept { return composite_; }
    const std::vector<GlyphId>& shaped() const noexcept { return shaped_; }

    // The first and the last glyph of the sequence that sees(glyph) accepts
    // (such as those a lookup does not skip), or none.
    template <class Sees>
    std::optional<GlyphId> firstSeen(Sees sees) const {
        return firstSeenIn(shaped_.begin(), shaped_.end(), sees);
    }
    template <class Sees>
    std::optional<GlyphId> lastSeen(Sees sees) const {
        return firstSeenIn(shaped_.rbegin(), shaped_.rend(), sees);
    }

    // For a table that knows no lookup flags: the first glyph on the left
    // side, on the right side the last glyph that is not a mark, neither by
    // its GDEF class nor by its zero advance (fonts such as Liberation Sans
    // class their combining marks as base glyphs).
    std::optional<GlyphId> left(LayoutFont& font) const;
    std::optional<GlyphId> right(LayoutFont& font) const;

private:
    template <class Walk, class Sees>
    static std::optional<GlyphId> firstSeenIn(Walk begin, Walk end, Sees sees) {
        for (Walk glyph = begin; glyph != end; ++glyph)
            if (sees(*glyph)) return *glyph;
        return std::nullopt;
    }

    GlyphId composite_;
    std::vector<GlyphId> shaped_;
};

}  // namespace OpenType

#endif
