#include "opentype/layout/context_lookup.h"

#include "opentype/core/exception.h"
#include "opentype/layout/record_reading.h"

namespace OpenType {

namespace {

using Iterator = GlyphString::Iterator;

std::vector<CoveragePtr> readCoverages(DataPointer& data, uint16_t count, const DataPointer& subtable, Font* font) {
    std::vector<CoveragePtr> coverages;
    reserveRecords(coverages, count, data, 2);
    for (uint16_t i = 0; i < count; ++i) coverages.push_back(readCoverage(subtable + data.readUInt16(), font));
    return coverages;
}

std::vector<CoveragePtr> readCountedCoverages(DataPointer& data, const DataPointer& subtable, Font* font) {
    uint16_t count = data.readUInt16();
    return readCoverages(data, count, subtable, font);
}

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

// Whether each coverage covers the next glyph not ignored from position on,
// none of them at bound; after is then the position past the last of them.
bool matchForward(const std::vector<CoveragePtr>& coverages, Iterator position, const Iterator& bound,
                  Iterator& after) {
    for (const CoveragePtr& coverage : coverages) {
        if (position == bound || !coverage->find(position->glyphId())) return false;
        ++position;
    }
    after = position;
    return true;
}

// Input that matches without a glyph would let the pass stand still, so a
// rule without input coverages never matches.
bool matchInput(const std::vector<CoveragePtr>& input, const Iterator& current, const Iterator& last,
                Iterator& matchEnd) {
    return !input.empty() && matchForward(input, current, last, matchEnd);
}

// Steps position back to the previous glyph not ignored, stopping at first and
// in any case at the start of the string; false when there is no such glyph.
bool stepBack(Iterator& position, const Iterator& first) {
    GlyphString* string = position.string();
    GlyphString::Position raw = position.position();
    while (raw != first.position() && raw != string->elements().begin()) {
        --raw;
        if (!(*raw)->isIgnored(position.flag())) {
            position = Iterator(string, raw, position.flag());
            return true;
        }
    }
    return false;
}

void applyRecords(const std::vector<LookupRecordPtr>& records, Iterator first, Iterator current,
                  const Iterator& matchEnd, const Iterator& end, AlternateSelector& selector) {
    for (const LookupRecordPtr& record : records)
        runAtDeletable(first, current, [&] { record->apply(first, current, matchEnd, end, selector); });
}

}  // namespace

void LookupRecord::apply(Iterator first, Iterator current, Iterator matchEnd, Iterator end,
                         AlternateSelector& selector) const {
    Iterator position = current;
    for (uint16_t i = 0; i < sequenceIndex_ && position != matchEnd; ++i) ++position;
    if (position == matchEnd) {
        throw Exception("Cannot apply lookup at position " + util::shared_string(uint32_t(sequenceIndex_)) +
                        " because the glyph string is not long enough");
    }
    lookups_->applyAt(first, position, matchEnd, end, lookupListIndex_, selector);
}

ContextFormat3::ContextFormat3(DataPointer data, LookupList* lookups, Font* font) {
    ErrorContext context("Reading context lookup format 3 table");
    DataPointer subtable = data;
    data.advance(2);  // format
    uint16_t glyphCount = data.readUInt16();
    uint16_t lookupCount = data.readUInt16();
    input_ = readCoverages(data, glyphCount, subtable, font);
    records_ = readLookupRecords(data, lookupCount, lookups);
}

void ContextFormat3::apply(Iterator first, Iterator& current, Iterator last, Iterator end,
                           AlternateSelector& selector) {
    Iterator matchEnd;
    if (!matchInput(input_, current, last, matchEnd)) {
        ++current;
        return;
    }
    applyRecords(records_, first, current, matchEnd, end, selector);
    current = matchEnd;
}

ChainingContextFormat3::ChainingContextFormat3(DataPointer data, LookupList* lookups, Font* font) {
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
    for (const CoveragePtr& coverage : backtrack_)
        if (!stepBack(current, first) || !coverage->find(current->glyphId())) return false;
    return true;
}

bool ChainingContextFormat3::matchLookahead(Iterator matchEnd, Iterator end) const {
    Iterator after;
    return matchForward(lookahead_, matchEnd, end, after);
}

void ChainingContextFormat3::apply(Iterator first, Iterator& current, Iterator last, Iterator end,
                                   AlternateSelector& selector) {
    Iterator matchEnd;
    if (matchInput(input_, current, last, matchEnd) && matchBacktrack(first, current) &&
        matchLookahead(matchEnd, end)) {
        applyRecords(records_, first, current, matchEnd, end, selector);
        current = matchEnd;
        return;
    }
    ++current;
}

}  // namespace OpenType
