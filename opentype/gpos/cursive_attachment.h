#ifndef OPENTYPE_GPOS_CURSIVE_ATTACHMENT_H
#define OPENTYPE_GPOS_CURSIVE_ATTACHMENT_H

#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/layout/anchor.h"
#include "opentype/layout/coverage.h"
#include "opentype/layout/lookup.h"

namespace OpenType {

class LayoutFont;

// Joins a covered glyph to the covered glyph before it by their anchors
// (lookup type 3, read in full layout mode), as layout engines do: the
// exit anchor of the glyph before meets the entry anchor of this one. The
// first glyph's advance ends at its exit, the second starts at its entry,
// and one of the two hangs vertically from the other: the second from the
// first, or with the lookup flag RightToLeft the first from the second, so
// that a chain of joined glyphs follows its root. Fonts such as Charis SIL
// attach the horn of Ơ and Ư this way.
class CursiveAttachment : public LookupSubtable {
public:
    CursiveAttachment(DataPointer data, LayoutFont* font);
    ~CursiveAttachment() override;
    bool apply(Iterator first, Iterator& current, Iterator last, Iterator end, AlternateSelector& selector) override;
    const Coverage* leadingCoverage() const override { return coverage_.get(); }

private:
    struct EntryExit {
        OptionalAnchor entry;
        OptionalAnchor exit;
    };

    // The record of the glyph at position, or null when it is not covered.
    const EntryExit* recordAt(const Iterator& position) const;

    CoveragePtr coverage_;
    // By coverage index.
    std::vector<EntryExit> records_;
};

}  // namespace OpenType

#endif
