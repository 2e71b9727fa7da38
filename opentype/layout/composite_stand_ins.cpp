#include "opentype/layout/composite_stand_ins.h"

#include "opentype/glyf/glyph.h"
#include "opentype/layout/layout_font.h"

namespace OpenType {

namespace {

constexpr uint16_t ignoreMarks = 0x0008;

}  // namespace

template <class Walk, class Seen>
std::optional<GlyphId> CompositeStandIns::firstSeenIn(Walk begin, Walk end, Seen seen) const {
    for (Walk glyph = begin; glyph != end; ++glyph)
        if (seen(*glyph)) return *glyph;
    return std::nullopt;
}

std::optional<GlyphId> CompositeStandIns::firstSeen(LayoutFont& font, const LookupFlag& flag) const {
    return firstSeenIn(shaped_.begin(), shaped_.end(), [&](GlyphId glyph) { return !lookupSkips(font, glyph, flag); });
}

std::optional<GlyphId> CompositeStandIns::lastSeen(LayoutFont& font, const LookupFlag& flag) const {
    return firstSeenIn(shaped_.rbegin(), shaped_.rend(),
                       [&](GlyphId glyph) { return !lookupSkips(font, glyph, flag); });
}

std::optional<GlyphId> CompositeStandIns::left(LayoutFont& font) const { return firstSeen(font, LookupFlag()); }

std::optional<GlyphId> CompositeStandIns::right(LayoutFont& font) const {
    return firstSeenIn(shaped_.rbegin(), shaped_.rend(), [&](GlyphId glyph) {
        return !lookupSkips(font, glyph, LookupFlag(ignoreMarks)) && font.glyph(glyph)->metric().advanceWidth != 0;
    });
}

}  // namespace OpenType
