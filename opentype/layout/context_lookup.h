#ifndef OPENTYPE_LAYOUT_CONTEXT_LOOKUP_H
#define OPENTYPE_LAYOUT_CONTEXT_LOOKUP_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/layout/class_def.h"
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
    // Runs the lookup at position, which MatchedInput found.
    void applyAt(Iterator first, Iterator position, Iterator matchEnd, Iterator end, AlternateSelector& selector) const;

    uint16_t sequenceIndex() const noexcept { return sequenceIndex_; }
    uint16_t lookupListIndex() const noexcept { return lookupListIndex_; }

private:
    uint16_t sequenceIndex_;
    uint16_t lookupListIndex_;
    LookupList* lookups_;
};

using LookupRecordPtr = util::counted_ptr<LookupRecord>;

// Full layout mode: the input glyphs as matched, which the records index as
// layout engines do. A nested lookup that makes an input glyph ignored (a
// substitution out of a mark filtering set) then does not shift the later
// records onto other glyphs; one that changes the string's length is taken
// to have inserted glyphs after the glyph it ran at, which later records can
// name, or to have removed the input glyphs after it, which they cannot. A
// record beyond the input, or at a glyph no longer there, does nothing.
class MatchedInput {
public:
    using Iterator = GlyphString::Iterator;

    MatchedInput(Iterator current, const Iterator& matchEnd);
    void applyRecords(const std::vector<LookupRecordPtr>& records, Iterator first, Iterator current,
                      const Iterator& end, AlternateSelector& selector);

private:
    bool find(const GlyphElementPtr& glyph, const Iterator& current, Iterator& position) const;
    void adjust(uint16_t index, const Iterator& current, long delta);

    std::vector<GlyphElementPtr> glyphs_;
    Iterator matchEnd_;
};

// Context format 3: one coverage per input glyph.
class ContextFormat3 : public LookupSubtable {
public:
    ContextFormat3(DataPointer data, LookupList* lookups, LayoutFont* font);
    bool apply(Iterator first, Iterator& current, Iterator last, Iterator end, AlternateSelector& selector) override;
    const Coverage* leadingCoverage() const override { return input_.empty() ? nullptr : input_.front().get(); }

private:
    std::vector<CoveragePtr> input_;
    std::vector<LookupRecordPtr> records_;
};

// Chaining context format 3: coverages for the glyphs before the input
// (nearest first), the input and the glyphs after it.
class ChainingContextFormat3 : public LookupSubtable {
public:
    ChainingContextFormat3(DataPointer data, LookupList* lookups, LayoutFont* font);
    bool apply(Iterator first, Iterator& current, Iterator last, Iterator end, AlternateSelector& selector) override;
    const Coverage* leadingCoverage() const override { return input_.empty() ? nullptr : input_.front().get(); }

private:
    bool matchBacktrack(Iterator first, Iterator current) const;
    bool matchLookahead(Iterator matchEnd, Iterator end) const;

    std::vector<CoveragePtr> backtrack_;
    std::vector<CoveragePtr> input_;
    std::vector<CoveragePtr> lookahead_;
    std::vector<LookupRecordPtr> records_;
};

// Context and chaining context formats 1 and 2 (full layout mode): rules
// that name glyphs (format 1) or glyph classes (format 2), gathered in sets
// chosen by the first input glyph, its coverage index in format 1 and its
// input class in format 2. The first rule of the set that matches applies.
// Context rules are chaining rules without backtrack and look-ahead.
class SequenceRuleContext : public LookupSubtable {
public:
    SequenceRuleContext(DataPointer data, LookupList* lookups, LayoutFont* font, bool chaining);
    bool apply(Iterator first, Iterator& current, Iterator last, Iterator end, AlternateSelector& selector) override;
    const Coverage* leadingCoverage() const override { return coverage_.get(); }

    // A rule's glyphs or classes: the backtrack nearest first, the input
    // after its first glyph, the look-ahead.
    struct Rule {
        std::vector<uint16_t> backtrack;
        std::vector<uint16_t> input;
        std::vector<uint16_t> lookahead;
        std::vector<LookupRecordPtr> records;
    };
    // Rules and rule sets that several offsets name are shared as other
    // record lists are.
    using RuleSet = std::vector<util::counted_ptr<const Rule>>;

private:
    uint16_t valueOf(const ClassDefPtr& classes, GlyphId glyph) const;
    const RuleSet* ruleSet(GlyphId glyph) const;
    bool matches(const Rule& rule, Iterator first, Iterator current, Iterator last, Iterator end,
                 Iterator& matchEnd) const;

    CoveragePtr coverage_;
    // Format 2 (byClass_) matches classes; a class definition left out puts
    // every glyph in class 0. Format 1 matches glyphs.
    bool byClass_ = false;
    ClassDefPtr backtrackClasses_;
    ClassDefPtr inputClasses_;
    ClassDefPtr lookaheadClasses_;
    // Null for a set the subtable leaves out.
    std::vector<util::counted_ptr<const RuleSet>> ruleSets_;
};

// The context (chaining false) or chaining context subtable of format, or
// null for a format the layout mode does not read. Shared by GSUB and GPOS.
SubtablePtr makeContextSubtable(bool chaining, uint16_t format, DataPointer data, LookupList* lookups,
                                LayoutFont* font);

}  // namespace OpenType

#endif
