#ifndef OPENTYPE_LAYOUT_CONTEXT_LOOKUP_H
#define OPENTYPE_LAYOUT_CONTEXT_LOOKUP_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/layout/coverage.h"
#include "opentype/layout/lookup.h"
#include "util/counted_ptr.h"

namespace OpenType {

// Applies one lookup of the table at one glyph of a matched input.
class LookupRecord {
public:
    using Iterator = GlyphString::Iterator;

    LookupRecord(uint16_t sequenceIndex, uint16_t lookupListIndex, LookupList* lookups)
        : sequenceIndex_(sequenceIndex), lookupListIndex_(lookupListIndex), lookups_(lookups) {}

    // Runs the lookup at input glyph sequenceIndex counted from current; the
    // nested lookup may match no further than matchEnd.
    void apply(Iterator first, Iterator current, Iterator matchEnd, Iterator end, AlternateSelector& selector) const;

    uint16_t sequenceIndex() const noexcept { return sequenceIndex_; }
    uint16_t lookupListIndex() const noexcept { return lookupListIndex_; }

private:
    uint16_t sequenceIndex_;
    uint16_t lookupListIndex_;
    LookupList* lookups_;
};

using LookupRecordPtr = util::counted_ptr<LookupRecord>;

// Context format 3: one coverage per input glyph.
class ContextFormat3 : public LookupSubtable {
public:
    ContextFormat3(DataPointer data, LookupList* lookups, Font* font);
    void apply(Iterator first, Iterator& current, Iterator last, Iterator end, AlternateSelector& selector) override;

private:
    std::vector<CoveragePtr> input_;
    std::vector<LookupRecordPtr> records_;
};

// Chaining context format 3: coverages for the glyphs before the input
// (nearest first), the input and the glyphs after it.
class ChainingContextFormat3 : public LookupSubtable {
public:
    ChainingContextFormat3(DataPointer data, LookupList* lookups, Font* font);
    void apply(Iterator first, Iterator& current, Iterator last, Iterator end, AlternateSelector& selector) override;

private:
    bool matchBacktrack(Iterator first, Iterator current) const;
    bool matchLookahead(Iterator matchEnd, Iterator end) const;

    std::vector<CoveragePtr> backtrack_;
    std::vector<CoveragePtr> input_;
    std::vector<CoveragePtr> lookahead_;
    std::vector<LookupRecordPtr> records_;
};

}  // namespace OpenType

#endif
