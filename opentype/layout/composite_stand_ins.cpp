/*
 * Finds the glyphs that stand for a composite at its two ends, by searching the shaped sequence
 * from the front or from the back with a test of what may be seen.
 */
#include "opentype/layout/composite_stand_ins.h"

#include "opentype/glyf/glyph.h"
#include "opentype/layout/layout_font.h"

namespace OpenType {

namespace {

constexpr uint16_t ignoreMarks = 0x0008;

}  // namespace

std::optional<GlyphId> CompositeStandIns::left(LayoutFont& font) const {
    return firstSeen([&](GlyphId glyph) { return !lookupSkips(font, glyph, LookupFlag()); });
}

std::optional<GlyphId> CompositeStandIns::right(LayoutFont& font) const {
    return lastSeen([&](GlyphId glyph) {
        // The flag test runs first, so the glyph and its metric are fetched just for glyphs it
        // lets through.
        return !lookupSkips(font, glyph, LookupFlag(ignoreMarks)) && font.glyph(glyph)->metric().advanceWidth != 0;
    });
}

}  // namespace OpenType
