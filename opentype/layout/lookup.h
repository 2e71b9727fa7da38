#ifndef OPENTYPE_LAYOUT_LOOKUP_H
#define OPENTYPE_LAYOUT_LOOKUP_H

#include <cstdint>
#include <optional>
#include <vector>

#include "opentype/core/diagnostics.h"
#include "opentype/core/exception.h"
#include "opentype/core/memory_block.h"
#include "opentype/layout/glyph_string.h"
#include "util/counted_ptr.h"

namespace OpenType {

class AlternateSelector;
class LayoutFont;
class LookupList;

// One subtable of a lookup: a substitution or positioning rule.
class LookupSubtable {
public:
    using Iterator = GlyphString::Iterator;

    virtual ~LookupSubtable();
    // Acts on the glyph at current if the rule applies there, and in every
    // case moves current forward, past the glyphs it consumed. current is
    // neither last nor end on entry. The subtable may look back down to first,
    // match input up to last and look ahead up to end. Returns whether the rule
    // applied; one that did not changed nothing and moved current by one.
    virtual bool apply(Iterator first, Iterator& current, Iterator last, Iterator end, AlternateSelector& selector) = 0;
    // The coverage that the glyph at current must be in for apply to do more
    // than move current by one and return false, or null when the subtable
    // has none: a pass steps over the other glyphs without calling apply.
    virtual const Coverage* leadingCoverage() const { return nullptr; }
};

using SubtablePtr = util::counted_ptr<LookupSubtable>;

// Builds the subtable of a (lookup type, format) pair at data, or returns
// null for a pair the table does not support. Only context subtables keep the
// lookup list, which is still being decoded when they are built.
using SubtableFactory = SubtablePtr (*)(uint16_t lookupType, uint16_t format, DataPointer data, LookupList* lookups,
                                        LayoutFont* font);

// One number for a (lookup type, format) pair, for factories to switch on.
constexpr uint32_t subtableKind(uint16_t lookupType, uint16_t format) { return uint32_t(lookupType) << 16 | format; }

// How a table's lookups are read: the factory of its subtables and the lookup
// type of its extension subtables, which full layout mode follows.
struct LookupReading {
    SubtableFactory factory;
    uint16_t extensionType;
};

// A typed list of subtables sharing one lookup flag.
class Lookup {
public:
    using Iterator = GlyphString::Iterator;

    // Subtables the factory cannot build are left out with a warning.
    Lookup(DataPointer data, LayoutFont* font, LookupList* lookups, const LookupReading& reading);
    virtual ~Lookup();
    // Tries every subtable at current (in full layout mode, up to the first
    // that applies); the caller's current does not move.
    virtual void applyAt(Iterator first, Iterator current, Iterator last, Iterator end, AlternateSelector& selector);
    // Each subtable makes its own pass over the whole string. In full layout
    // mode the lookup makes one pass instead, and at each position the first
    // subtable that applies is the only one, as in layout engines.
    virtual void apply(GlyphString& string, AlternateSelector& selector);

    uint16_t type() const noexcept { return type_; }
    uint16_t flag() const noexcept { return flag_; }
    const std::vector<SubtablePtr>& subtables() const noexcept { return subtables_; }
    // Gives the warnings of the subtables left out once more.
    void repeatWarnings() const;
    // What the lookup steps over, its mark glyph set included.
    LookupFlag iteratorFlag() const;

private:
    void readSubtable(DataPointer subtable, LookupList* lookups, const LookupReading& reading);
    void collectLeadingCoverages();
    // Whether a leading coverage of a subtable finds glyph.
    bool startsAt(GlyphId glyph) const;
    // When no subtable can start at any element of the string that the flag
    // lets through, no pass changes the string: the steps its passes would
    // take. None when a subtable may apply.
    std::optional<uint64_t> idleSteps(const GlyphString& string, const LookupFlag& flag) const;
    DataPointer extended(DataPointer extension, uint16_t& type);
    bool firstApplyingOnly() const;
    // The passes of full mode and of classic mode; whether a subtable applied.
    bool applyFirstSubtables(GlyphString& string, const LookupFlag& flag, AlternateSelector& selector);
    bool applyEachSubtable(GlyphString& string, const LookupFlag& flag, AlternateSelector& selector);
    // Whether a subtable applied.
    bool applyFirstSubtable(Iterator first, Iterator& current, Iterator end, AlternateSelector& selector);

    LayoutFont* font_;
    uint16_t type_;
    uint16_t flag_;
    // Full mode only: the GDEF mark glyph set that flag bit 0x0010 selects,
    // and the type that the lookup's extension subtables share.
    bool filtersMarks_ = false;
    uint16_t markFilteringSet_ = 0;
    uint16_t extendedType_ = 0;
    std::vector<SubtablePtr> subtables_;
    // The subtables' leading coverages, each once; unless one of them has
    // none, a glyph that none of these finds starts no subtable.
    std::vector<const Coverage*> leadingCoverages_;
    bool startsAnywhere_ = false;
    // Whether apply looks for a start before its passes (see there).
    bool checksIdleFirst_ = true;
    // The warnings of the subtables left out.
    Diagnostics diagnostics_;
};

using LookupPtr = util::counted_ptr<Lookup>;

class LookupList {
public:
    using Iterator = GlyphString::Iterator;

    LookupList() = default;
    LookupList(DataPointer data, LayoutFont* font, const LookupReading& reading);

    const std::vector<LookupPtr>& lookups() const noexcept { return lookups_; }
    LayoutFont* font() const noexcept { return font_; }
    // Lookup index runs lookup index at current, for a context lookup.
    void applyAt(Iterator first, Iterator current, Iterator last, Iterator end, uint16_t index,
                 AlternateSelector& selector);
    // Runs the lookups of the given indices, increasing and each in the list,
    // in that order.
    void applySelected(GlyphString& string, const std::vector<uint16_t>& indices, AlternateSelector& selector);

private:
    LayoutFont* font_ = nullptr;
    std::vector<LookupPtr> lookups_;
    uint32_t nestingDepth_ = 0;
};

// "Lookup index <index> out of bounds."
Exception lookupIndexError(uint32_t index);

// A position that work done at it may delete: an empty multiple substitution
// removes the element there. Such work only changes the string at or after
// the position, so the element before it stays, and through it the position
// can be found again afterwards.
class DeletablePosition {
public:
    explicit DeletablePosition(const GlyphString::Iterator& position);

    // The position itself, or, when its element was deleted, the first
    // position after it that the flag does not ignore (possibly the end).
    GlyphString::Iterator now() const;

private:
    GlyphString::Iterator position_;
    GlyphElementPtr element_;
    bool atStart_;
    GlyphString::Position before_;
};

// Runs work at current; if it deleted the element there, current moves on to
// the element that followed, and so does first when it was the same position.
template <class Work>
void runAtDeletable(GlyphString::Iterator& first, GlyphString::Iterator& current, Work&& work) {
    bool firstIsCurrent = first == current;
    DeletablePosition start(current);
    work();
    current = start.now();
    if (firstIsCurrent) first = current;
}

}  // namespace OpenType

#endif
