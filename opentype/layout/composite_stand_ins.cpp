#include "opentype/layout/composite_stand_ins.h"

namespace OpenType {

namespace {

constexpr uint16_t ignoreMarks = 0x0008;

}  // namespace

template <class Walk>
std::optional<GlyphId> CompositeStandIns::firstSeenIn(Walk begin, Walk end, LayoutFont& font,
                                                      const LookupFlag& flag) const {
    for (Walk glyph = begin; glyph != end; ++glyph)
        if (!lookupSkips(font, *glyph, flag)) return *glyph;
    return std::nullopt;
}

std::optional<GlyphId> CompositeStandIns::firstSeen(LayoutFont& font, const LookupFlag& flag) const {
    return firstSeenIn(shaped_.begin(), shaped_.end(), font, flag);
}

std::optional<GlyphId> CompositeStandIns::lastSeen(LayoutFont& font, const LookupFlag& flag) const {
    return firstSeenIn(shaped_.rbegin(), shaped_.rend(), font, flag);
}

std::optional<GlyphId> CompositeStandIns::left(LayoutFont& font) const { return firstSeen(font, LookupFlag()); }

std::optional<GlyphId> CompositeStandIns::right(LayoutFont& font) const {
    return lastSeen(font, LookupFlag(ignoreMarks));
}

}  // namespace OpenType
