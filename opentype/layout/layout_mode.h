#ifndef OPENTYPE_LAYOUT_LAYOUT_MODE_H
#define OPENTYPE_LAYOUT_LAYOUT_MODE_H

#include <optional>
#include <string_view>

namespace OpenType {

// Which layout engine a font's lookups run through. classic reads GDEF 1.0
// and the lookup formats of the original engine and warns about the rest;
// full reads and applies as current layout engines do. LayoutPolicy names
// each difference.
enum class LayoutMode { classic, full };

// The mode a QUILVANE_LAYOUT value names: unset, empty or "classic" is
// classic, "full" is full; any other value names none.
inline std::optional<LayoutMode> layoutModeNamed(const char* name) {
    std::string_view text = name != nullptr ? name : "";
    if (text.empty() || text == "classic") return LayoutMode::classic;
    if (text == "full") return LayoutMode::full;
    return std::nullopt;
}

// What a layout mode decides, one member for each way full mode differs
// from classic mode, all of them true in full mode. It is decided once, when
// the font is made: the code that differs asks its member, never the mode.
struct LayoutPolicy {
    explicit constexpr LayoutPolicy(LayoutMode mode);

    // Extension lookups (GSUB 7, GPOS 9).
    bool readsExtensionLookups;
    // Glyph and class based context and chaining context rules (formats 1
    // and 2 of GSUB 5 and 6, GPOS 7 and 8).
    bool readsContextFormats1And2;
    // Cursive attachment (GPOS 3): entry and exit anchors.
    bool readsCursiveAttachment;
    // GDEF 1.2 and 1.3, with their mark glyph sets.
    bool readsGDEFVersions12And13;
    // The mark filtering set of a lookup flagged UseMarkFilteringSet.
    bool readsMarkFilteringSets;
    // GSUB and GPOS 1.1, their feature variations left aside.
    bool readsLayoutVersion11;
    // Fonts of sfnt version 'true'.
    bool readsSfntVersionTrue;
    // A coverage table out of order or repeating a glyph is kept with one
    // warning instead of failing its subtable.
    bool keepsCoveragesOutOfOrder;
    // A GDEF that cannot be decoded is reported once and then absent, rather
    // than asked for, and failing, for every glyph.
    bool reportsGDEFFailureOnce;
    // A lookup makes one pass, and at each position only the first subtable
    // that applies acts; otherwise each subtable makes its own pass.
    bool firstApplyingSubtableOnly;
    // Lookup records find their glyphs among the input as it was matched.
    bool appliesRecordsToMatchedInput;
    // A later adjustment of an attached mark moves it from where its anchor
    // put it, rather than replacing its offset.
    bool movesAttachedMarks;
    // Attached glyphs stay on their anchors when the advances before them
    // change later: attachments are resolved after the lookups.
    bool keepsMarksOnAnchors;
    // In a variable font, positions are followed over the design space and
    // the new glyphs get their variations.
    bool followsVariations;

private:
    explicit constexpr LayoutPolicy(bool full);
};

constexpr LayoutPolicy::LayoutPolicy(LayoutMode mode) : LayoutPolicy(mode == LayoutMode::full) {}

constexpr LayoutPolicy::LayoutPolicy(bool full)
    : readsExtensionLookups(full),
      readsContextFormats1And2(full),
      readsCursiveAttachment(full),
      readsGDEFVersions12And13(full),
      readsMarkFilteringSets(full),
      readsLayoutVersion11(full),
      readsSfntVersionTrue(full),
      keepsCoveragesOutOfOrder(full),
      reportsGDEFFailureOnce(full),
      firstApplyingSubtableOnly(full),
      appliesRecordsToMatchedInput(full),
      movesAttachedMarks(full),
      keepsMarksOnAnchors(full),
      followsVariations(full) {}

}  // namespace OpenType

#endif
