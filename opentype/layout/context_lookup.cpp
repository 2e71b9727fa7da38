/*
 * Matches context and chaining context rules against the glyph string and runs the lookups that a
 * matching rule names. An apply call tests the input from current up to last, then for chaining
 * rules the glyphs before it down to first and those after it up to end. On a match the records
 * run through applyRecords and current moves to the end of the matched input; otherwise current
 * moves on by one glyph. Format 3 tests one coverage per position, while formats 1 and 2 share
 * SequenceRuleContext, which compares glyph ids or classes.
 */
#include "opentype/layout/context_lookup.h"

#include <algorithm>
#include <optional>

#include "opentype/core/exception.h"
#include "opentype/layout/layout_font.h"
#include "opentype/layout/record_reading.h"
#include "opentype/layout/shared_structures.h"

namespace OpenType {

namespace {

using Iterator = GlyphString::Iterator;

// Coverage offsets count from the start of the subtable, not from the array that holds them, so
// both pointers are needed. data is a reference and is left just past the array, where the caller
// reads its next field.
std::vector<CoveragePtr> readCoverages(DataPointer& data, uint16_t count, const DataPointer& subtable,
                                       LayoutFont* font) {
    std::vector<CoveragePtr> coverages;
    reserveRecords(coverages, count, data, 2);
    for (uint16_t i = 0; i < count; ++i) coverages.push_back(readCoverage(subtable + data.readUInt16(), font));
    return coverages;
}

std::vector<CoveragePtr> readCountedCoverages(DataPointer& data, const DataPointer& subtable, LayoutFont* font) {
    uint16_t count = data.readUInt16();
    return readCoverages(data, count, subtable, font);
}

// Reads pairs of 16-bit values, 4 bytes a record. The lookup index is stored as it is, and the
// lookup list gets it when the record is applied.
std::vector<LookupRecordPtr> readLookupRecords(DataPointer& data, uint16_t count, LookupList* lookups) {
    std::vector<LookupRecordPtr> records;
    reserveRecords(records, count, data, 4);
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t sequenceIndex = data.readUInt16();
        uint16_t lookupListIndex = data.readUInt16();
        records.push_back(util::make_counted<LookupRecord>(sequenceIndex, lookupListIndex, lookups));
    }
    return records;
}

// Whether the next count glyphs not ignored from position on, none of them at
// bound, pass matches (index, glyph); after is then the position past the last
// of them.
template <class Matches>
bool matchForward(size_t count, Iterator position, const Iterator& bound, Iterator& after, Matches matches) {
    // The bound is tested before the glyph is read, so a match that runs out of string fails
    // without touching the element at bound. A count of 0 succeeds and leaves after at the
    // starting position.
    for (size_t i = 0; i < count; ++i) {
        if (position == bound || !matches(i, position->glyphId())) return false;
        ++position;
    }
    // Set on success alone, so callers may use it just when the result is true.
    after = position;
    return true;
}

// Steps position back to the previous glyph not ignored, stopping at first and
// in any case at the start of the string; false when there is no such glyph.
bool stepBack(Iterator& position, const Iterator& first) {
    GlyphString* string = position.string();
    GlyphString::Position raw = position.position();
    // The limits are tested before the step, so the glyph at first can itself be matched: with
    // first at index 2 and position at 4, indices 3 and 2 are tried. When nothing is found,
    // position keeps its old value.
    while (raw != first.position() && raw != string->elements().begin()) {
        --raw;
        if (!(*raw)->isIgnored(position.flag())) {
            position = Iterator(string, raw, position.flag());
            return true;
        }
    }
    return false;
}

// Whether the count glyphs not ignored before position, nearest first and
// down to first, pass matches (index, glyph).
template <class Matches>
bool matchBackward(size_t count, Iterator position, const Iterator& first, Matches matches) {
    for (size_t i = 0; i < count; ++i)
        if (!stepBack(position, first) || !matches(i, position->glyphId())) return false;
    return true;
}

// The returned test refers to the vector without copying it, so the vector must outlive the match.
// Index i picks the coverage for the i-th glyph tried, which in a backward match is the i-th
// nearest.
auto coveredBy(const std::vector<CoveragePtr>& coverages) {
    return [&coverages](size_t i, GlyphId glyph) { return coverages[i]->find(glyph); };
}

// Input that matches without a glyph would let the pass stand still, so a
// rule without input coverages never matches.
bool matchInput(const std::vector<CoveragePtr>& input, const Iterator& current, const Iterator& last,
                Iterator& matchEnd) {
    return !input.empty() && matchForward(input.size(), current, last, matchEnd, coveredBy(input));
}

void applyRecords(const std::vector<LookupRecordPtr>& records, Iterator first, Iterator current,
                  const Iterator& matchEnd, const Iterator& end, AlternateSelector& selector) {
    if (records.empty()) return;
    // The layout policy decides how a sequence index finds its glyph. MatchedInput notes the
    // matched glyphs before any record runs and follows them through the changes; the loop below
    // counts again from current for each record, in the string as the earlier records left it.
    if (current->font()->layoutPolicy().appliesRecordsToMatchedInput) {
        MatchedInput(current, matchEnd).applyRecords(records, first, current, end, selector);
        return;
    }
    for (const LookupRecordPtr& record : records)
        runAtDeletable(first, current, [&] { record->apply(first, current, matchEnd, end, selector); });
}

}  // namespace

void LookupRecord::apply(Iterator first, Iterator current, Iterator matchEnd, Iterator end,
                         AlternateSelector& selector) const {
    Iterator position = current;
    // Counts glyphs the way the match did, and stops at matchEnd. With three matched glyphs, index
    // 2 reaches the third, while index 3 ends at matchEnd and throws.
    for (uint16_t i = 0; i < sequenceIndex_ && position != matchEnd; ++i) ++position;
    if (position == matchEnd) {
        throw Exception("Cannot apply lookup at position " + util::shared_string(uint32_t(sequenceIndex_)) +
                        " because the glyph string is not long enough");
    }
    lookups_->applyAt(first, position, matchEnd, end, lookupListIndex_, selector);
}

// For a caller that has already found the glyph: the sequence index is not counted out again, and
// position must lie inside the match.
void LookupRecord::applyAt(Iterator first, Iterator position, Iterator matchEnd, Iterator end,
                           AlternateSelector& selector) const {
    lookups_->applyAt(first, position, matchEnd, end, lookupListIndex_, selector);
}

// Holds the matched elements themselves instead of their places, so that a glyph can be found
// again after records have lengthened or shortened the string. It must be built before the first
// record runs.
MatchedInput::MatchedInput(Iterator current, const Iterator& matchEnd) : matchEnd_(matchEnd) {
    for (Iterator position = current; position != matchEnd; ++position) glyphs_.push_back(position.element());
}

void MatchedInput::applyRecords(const std::vector<LookupRecordPtr>& records, Iterator first, Iterator current,
                                const Iterator& end, AlternateSelector& selector) {
    // A reference, so the size read after a record has run reflects its changes.
    const GlyphString::ElementList& elements = current.string()->elements();
    for (const LookupRecordPtr& record : records) {
        uint16_t index = record->sequenceIndex();
        Iterator position;
        // A record whose index lies beyond the list, or whose glyph is no longer in the match, is
        // passed over and the later ones still run. LookupRecord::apply throws for an index out of
        // range instead.
        if (index >= glyphs_.size() || !find(glyphs_[index], current, position)) continue;
        // The length is signed so that the difference below can be negative when glyphs were
        // removed.
        long length = static_cast<long>(elements.size());
        runAtDeletable(first, current, [&] { record->applyAt(first, position, matchEnd_, end, selector); });
        long delta = static_cast<long>(elements.size()) - length;
        // Keeps the sequence indices of the remaining records in step with the string. A record
        // that leaves the length alone leaves the list alone too.
        if (delta != 0) adjust(index, current, delta);
    }
}

// Searches by element and not by glyph id, so two occurrences of the same glyph in one match stay
// distinct. After a false result, position is just where the walk stopped and must not be used.
bool MatchedInput::find(const GlyphElementPtr& glyph, const Iterator& current, Iterator& position) const {
    for (position = current; position != matchEnd_ && !position.atEnd(); position.step())
        if (position.element() == glyph) return true;
    return false;
}

// Taken to have inserted its glyphs right after the glyph it ran at, or to
// have removed the input glyphs right after it.
void MatchedInput::adjust(uint16_t index, const Iterator& current, long delta) {
    // applyRecords has checked that index is below the size, so this is at most the end of the
    // list.
    auto after = glyphs_.begin() + index + 1;
    if (delta < 0) {
        // A record at index 0 that shortens the string by 2 drops entries 1 and 2. The minimum
        // keeps the erase within the list when more glyphs went than it holds after index.
        glyphs_.erase(after, after + std::min<long>(-delta, glyphs_.end() - after));
        return;
    }
    Iterator position;
    if (!find(glyphs_[index], current, position)) return;
    std::vector<GlyphElementPtr> inserted;
    // Collects up to delta elements behind the glyph, without going past the match. For glyphs A,
    // B, C and a record at index 1 that adds two, the new ones take indices 2 and 3 and C moves to
    // 4.
    for (position.step(); delta > 0 && position != matchEnd_ && !position.atEnd(); --delta, position.step())
        inserted.push_back(position.element());
    // The new elements are gathered apart and inserted at once, because inserting into the list
    // while walking would make after invalid.
    glyphs_.insert(after, inserted.begin(), inserted.end());
}

// Both counts come before the two arrays, so the coverages must be read before the records:
// reading them leaves data where the records begin.
ContextFormat3::ContextFormat3(DataPointer data, LookupList* lookups, LayoutFont* font) {
    ErrorContext context("Reading context lookup format 3 table");
    DataPointer subtable = data;
    data.advance(2);  // format
    uint16_t glyphCount = data.readUInt16();
    uint16_t lookupCount = data.readUInt16();
    input_ = readCoverages(data, glyphCount, subtable, font);
    records_ = readLookupRecords(data, lookupCount, lookups);
}

// Returns whether the input matched, not whether a glyph changed: a match without lookup records
// still gives true and consumes its glyphs.
bool ContextFormat3::apply(Iterator first, Iterator& current, Iterator last, Iterator end,
                           AlternateSelector& selector) {
    Iterator matchEnd;
    if (!matchInput(input_, current, last, matchEnd)) {
        ++current;
        return false;
    }
    applyRecords(records_, first, current, matchEnd, end, selector);
    // The pass goes on behind the whole match, so glyphs the records produced inside it are not
    // matched again as new input.
    current = matchEnd;
    return true;
}

// Here the count of each part stands directly before its array, so the reads must keep the order
// backtrack, input, look-ahead, records.
ChainingContextFormat3::ChainingContextFormat3(DataPointer data, LookupList* lookups, LayoutFont* font) {
    ErrorContext context("Reading chaining context lookup format 3 table");
    DataPointer subtable = data;
    data.advance(2);  // format
    backtrack_ = readCountedCoverages(data, subtable, font);
    input_ = readCountedCoverages(data, subtable, font);
    lookahead_ = readCountedCoverages(data, subtable, font);
    uint16_t lookupCount = data.readUInt16();
    records_ = readLookupRecords(data, lookupCount, lookups);
}

bool ChainingContextFormat3::matchBacktrack(Iterator first, Iterator current) const {
    return matchBackward(backtrack_.size(), current, first, coveredBy(backtrack_));
}

// The bound is end where the input uses last, so look-ahead may read glyphs that the input itself
// may not take in.
bool ChainingContextFormat3::matchLookahead(Iterator matchEnd, Iterator end) const {
    Iterator after;
    return matchForward(lookahead_.size(), matchEnd, end, after, coveredBy(lookahead_));
}

bool ChainingContextFormat3::apply(Iterator first, Iterator& current, Iterator last, Iterator end,
                                   AlternateSelector& selector) {
    Iterator matchEnd;
    // The input goes first because the look-ahead starts at the matchEnd it sets.
    if (matchInput(input_, current, last, matchEnd) && matchBacktrack(first, current) &&
        matchLookahead(matchEnd, end)) {
        applyRecords(records_, first, current, matchEnd, end, selector);
        current = matchEnd;
        return true;
    }
    ++current;
    return false;
}

// ---------------------------------------------------------------- formats 1 and 2

namespace {

using Rule = SequenceRuleContext::Rule;
using RuleSet = SequenceRuleContext::RuleSet;

// A count and that many values, of which the rule holds all but the first
// (the glyph the set was chosen by); false for a rule of no input glyphs.
bool readInput(DataPointer& data, std::vector<uint16_t>& input) {
    uint16_t count = data.readUInt16();
    if (count == 0) return false;
    // The stored count includes the first glyph: a count of 3 is followed by two values, and a
    // count of 1 by none.
    input = readUInt16Array(data, count - 1u);
    return true;
}

bool readContextRule(DataPointer data, LookupList* lookups, Rule& rule) {
    // Unlike in a chaining rule, the two counts stand together here, before the input values and
    // the records.
    uint16_t glyphCount = data.readUInt16();
    uint16_t lookupCount = data.readUInt16();
    if (glyphCount == 0) return false;
    rule.input = readUInt16Array(data, glyphCount - 1u);
    rule.records = readLookupRecords(data, lookupCount, lookups);
    return true;
}

bool readChainingRule(DataPointer data, LookupList* lookups, Rule& rule) {
    rule.backtrack = readCountedUInt16Array(data);
    if (!readInput(data, rule.input)) return false;
    rule.lookahead = readCountedUInt16Array(data);
    uint16_t lookupCount = data.readUInt16();
    rule.records = readLookupRecords(data, lookupCount, lookups);
    return true;
}

// Null for a rule of no input glyphs, which could not move the pass on.
util::counted_ptr<const Rule> readRule(DataPointer data, LookupList* lookups, bool chaining) {
    auto rule = util::make_counted<Rule>();
    if (chaining ? readChainingRule(data, lookups, *rule) : readContextRule(data, lookups, *rule)) return rule;
    return util::counted_ptr<const Rule>();
}

// How many values and lookup records a rule holds by its counts, as far as
// they lie within the block (decoding the rule fails where they end).
uint64_t ruleLength(const DataPointer& rule, bool chaining) {
    if (!chaining) {
        // Both counts open the rule, so no array has to be stepped over. A count that cannot be
        // read adds 0.
        std::optional<uint16_t> glyphCount = peekUInt16(rule), lookupCount = peekUInt16(rule + 2);
        return uint64_t(glyphCount.value_or(0)) + lookupCount.value_or(0);
    }
    // The backtrack, the input after its first glyph, the look-ahead, the
    // lookup records of 4 bytes.
    uint64_t length = 0;
    uint32_t at = 0;
    // Steps from count to count. For one backtrack glyph, three input glyphs, no look-ahead and
    // two records, the counts lie at 0, 4, 10 and 12 and the sum is 6.
    for (int part = 0; part < 4; ++part) {
        std::optional<uint16_t> count = peekUInt16(rule + at);
        if (!count) break;
        length += *count;
        // The input array is one shorter than its count; the maximum keeps a count of 0 from
        // wrapping below zero.
        uint32_t values = part == 1 ? std::max<uint32_t>(*count, 1) - 1 : *count;
        at += 2 + values * (part == 3 ? 4 : 2);
    }
    return length;
}

// A rule set: a count and offsets to rules, counted from the set. Rules of no
// input glyphs are left out.
util::counted_ptr<const RuleSet> readRuleSet(DataPointer data, LookupList* lookups, bool chaining) {
    auto rules = util::make_counted<RuleSet>();
    // This copy moves through the offsets, while data stays at the start of the set, from which
    // they count.
    DataPointer offsets = data;
    uint16_t count = offsets.readUInt16();
    reserveRecords(*rules, count, offsets, 2);
    auto read = [lookups, chaining](DataPointer rule) { return readRule(rule, lookups, chaining); };
    for (uint16_t i = 0; i < count; ++i) {
        DataPointer ruleData = data + offsets.readUInt16();
        util::counted_ptr<const Rule> rule =
            readRecordList<const Rule>(ruleData, ruleLength(ruleData, chaining), read, chaining);
        // The rules keep their stored order, which decides the one that applies when several
        // match. Leaving out null lets apply dereference them unchecked.
        if (rule) rules->push_back(rule);
    }
    return rules;
}

ClassDefPtr readClassDefAt(const DataPointer& subtable, DataPointer& data) {
    uint16_t offset = data.readUInt16();
    // An offset of 0 gives null, which valueOf treats as class 0 for all glyphs.
    return offset != 0 ? readClassDef(subtable + offset) : ClassDefPtr();
}

}  // namespace

SequenceRuleContext::SequenceRuleContext(DataPointer data, LookupList* lookups, LayoutFont* font, bool chaining) {
    DataPointer subtable = data;
    uint16_t format = data.readUInt16();
    ErrorContext context(
        util::shared_string(chaining ? "Reading chaining context lookup format " : "Reading context lookup format ") +
        util::shared_string(uint32_t(format)) + " table");
    coverage_ = readCoverage(subtable + data.readUInt16(), font);
    byClass_ = format == 2;
    // The order of these reads is the order of the offsets in the subtable: a chaining format 2
    // has backtrack, input and look-ahead classes, a plain one just the input classes, and format
    // 1 none.
    if (byClass_ && chaining) backtrackClasses_ = readClassDefAt(subtable, data);
    if (byClass_) inputClasses_ = readClassDefAt(subtable, data);
    if (byClass_ && chaining) lookaheadClasses_ = readClassDefAt(subtable, data);
    uint16_t count = data.readUInt16();
    reserveRecords(ruleSets_, count, data, 2);
    auto read = [lookups, chaining](DataPointer set) { return readRuleSet(set, lookups, chaining); };
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t offset = data.readUInt16();
        DataPointer set = subtable + offset;
        // An absent set is stored as null and not left out, because sets are found by their index.
        ruleSets_.push_back(offset != 0 ? readRecordList<const RuleSet>(set, recordsIn(set, {}), read, chaining)
                                        : util::counted_ptr<const RuleSet>());
    }
}

// Gives glyph ids and classes one form, so the same matching code serves both formats: a rule
// value is compared with the id in format 1 and with the class in format 2.
uint16_t SequenceRuleContext::valueOf(const ClassDefPtr& classes, GlyphId glyph) const {
    if (!byClass_) return glyph;
    return classes ? classes->classOf(glyph) : 0;
}

const SequenceRuleContext::RuleSet* SequenceRuleContext::ruleSet(GlyphId glyph) const {
    uint16_t index = 0;
    if (!coverage_->find(glyph, &index)) return nullptr;
    // In format 2 the coverage just decides whether the glyph may start a rule, and its class
    // picks the set: a glyph with coverage index 5 and class 2 uses set 2. In format 1 the
    // coverage index itself picks it.
    if (byClass_) index = valueOf(inputClasses_, glyph);
    return index < ruleSets_.size() ? ruleSets_[index].get() : nullptr;
}

bool SequenceRuleContext::matches(const Rule& rule, Iterator first, Iterator current, Iterator last, Iterator end,
                                  Iterator& matchEnd) const {
    auto sameAs = [this](const std::vector<uint16_t>& values, const ClassDefPtr& classes) {
        return [this, &values, &classes](size_t i, GlyphId glyph) { return valueOf(classes, glyph) == values[i]; };
    };
    // The glyph at current was already matched by the choice of the rule set, so comparison starts
    // at the one after it. A rule without further input values therefore ends its match at second.
    Iterator second = current;
    ++second;
    Iterator after;
    // The input has to come first, since it sets the matchEnd from which the look-ahead starts.
    return matchForward(rule.input.size(), second, last, matchEnd, sameAs(rule.input, inputClasses_)) &&
           matchBackward(rule.backtrack.size(), current, first, sameAs(rule.backtrack, backtrackClasses_)) &&
           matchForward(rule.lookahead.size(), matchEnd, end, after, sameAs(rule.lookahead, lookaheadClasses_));
}

bool SequenceRuleContext::apply(Iterator first, Iterator& current, Iterator last, Iterator end,
                                AlternateSelector& selector) {
    if (const RuleSet* rules = ruleSet(current->glyphId())) {
        // The first rule that matches wins: it returns at once, even with no records, so a short
        // rule placed before a longer one with the same beginning hides it.
        for (const util::counted_ptr<const Rule>& rule : *rules) {
            Iterator matchEnd;
            if (!matches(*rule, first, current, last, end, matchEnd)) continue;
            applyRecords(rule->records, first, current, matchEnd, end, selector);
            current = matchEnd;
            return true;
        }
    }
    ++current;
    return false;
}

SubtablePtr makeContextSubtable(bool chaining, uint16_t format, DataPointer data, LookupList* lookups,
                                LayoutFont* font) {
    if (format == 3) {
        if (chaining) return util::make_counted<ChainingContextFormat3>(data, lookups, font);
        return util::make_counted<ContextFormat3>(data, lookups, font);
    }
    // These two formats depend on the layout policy, while format 3 above is read under any
    // policy.
    if ((format == 1 || format == 2) && font->layoutPolicy().readsContextFormats1And2)
        return util::make_counted<SequenceRuleContext>(data, lookups, font, chaining);
    return SubtablePtr();
}

}  // namespace OpenType
