#ifndef OPENTYPE_LAYOUT_LAYOUT_MODE_H
#define OPENTYPE_LAYOUT_LAYOUT_MODE_H

#include <optional>
#include <string_view>

namespace OpenType {

// Which layout engine a font's lookups run through. classic reads GDEF 1.0
// and the lookup formats of the original engine and warns about the rest;
// full also reads extension lookups, glyph and class based context rules,
// GDEF 1.2 and 1.3 with mark filtering sets, applies lookup records to the
// input as matched, applies at each position only the first subtable that
// applies, adds adjustments of attached marks to their attachment and keeps
// marks on their anchors when advances change later, as current layout
// engines do. It also reads GSUB and GPOS 1.1
// (their feature variations left aside), coverage tables out of order
// (with a warning) and fonts of sfnt version 'true'.
enum class LayoutMode { classic, full };

// The mode a QUILVANE_LAYOUT value names: unset, empty or "classic" is
// classic, "full" is full; any other value names none.
inline std::optional<LayoutMode> layoutModeNamed(const char* name) {
    std::string_view text = name != nullptr ? name : "";
    if (text.empty() || text == "classic") return LayoutMode::classic;
    if (text == "full") return LayoutMode::full;
    return std::nullopt;
}

}  // namespace OpenType

#endif
