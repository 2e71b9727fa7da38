#include "opentype/gpos/pair_positioning.h"

#include "opentype/core/exception.h"
#include "opentype/gpos/subtable_reading.h"
#include "opentype/layout/record_reading.h"
#include "opentype/layout/shared_structures.h"

namespace OpenType {

namespace {

using Iterator = GlyphString::Iterator;

struct ValueFormats {
    uint16_t first;
    uint16_t second;

    uint32_t size() const { return valueRecordSize(first) + valueRecordSize(second); }
    // Tells apart what pair sets of different formats make of the same bytes.
    uint32_t kind() const { return uint32_t(first) << 16 | second; }
};

// The fields both formats start with: the format, the coverage and the two
// value formats.
ValueFormats readPairHeader(const DataPointer& subtable, DataPointer& data, LayoutFont* font, CoveragePtr& coverage) {
    data.advance(2);  // format
    coverage = readCoverageAt(subtable, data, font);
    ValueFormats formats;
    formats.first = data.readUInt16();
    formats.second = data.readUInt16();
    return formats;
}

// Braced, so the first record is read before the second.
PairValue readPairValue(const ValueFormats& formats, DataPointer& data) {
    return PairValue{ValueRecord(formats.first, data), ValueRecord(formats.second, data)};
}

// Pairs from first on, one every stride bytes, their device offsets counted
// from base: the pair set (as layout engines read them) or the subtable.
PairValueArrays pairValueArrays(const ValueFormats& formats, const DataPointer& base, const DataPointer& first,
                                uint32_t stride) {
    return {ValueRecordArray(formats.first, base, first, stride),
            ValueRecordArray(formats.second, base, first + valueRecordSize(formats.first), stride)};
}

util::counted_ptr<PairPositioningFormat1::PairSet> readPairSet(DataPointer data, const ValueFormats& formats) {
    auto pairSet = util::make_counted<PairPositioningFormat1::PairSet>();
    uint16_t pairValueCount = data.readUInt16();
    reserveRecords(*pairSet, pairValueCount, data, 2 + formats.size());
    for (uint16_t i = 0; i < pairValueCount; ++i) {
        GlyphId secondGlyph = data.readUInt16();
        pairSet->push_back({secondGlyph, readPairValue(formats, data)});
    }
    return pairSet;
}

// Adjusts the pair at current and second by the pair numbered index of the
// arrays that findArrays() gives, then moves current on: past the second
// glyph, or onto it when the second glyph is left unchanged and may start the
// next pair.
template <class FindArrays>
void adjustPair(const PairValue& value, uint32_t index, const FindArrays& findArrays, Iterator& current,
                const Iterator& second, bool secondUnchanged) {
    value.value1.apply(current, [&] { return findArrays().first.devices(index); });
    value.value2.apply(second, [&] { return findArrays().second.devices(index); });
    current = second;
    if (!secondUnchanged) ++current;
}

}  // namespace

PairPositioningFormat1::PairPositioningFormat1(DataPointer data, LayoutFont* font) {
    ErrorContext context("Reading pair positioning format 1 table");
    DataPointer subtable = data;
    ValueFormats formats = readPairHeader(subtable, data, font, coverage_);
    secondUnchanged_ = formats.second == 0;
    uint16_t pairSetCount = data.readUInt16();
    if (pairSetCount != coverage_->glyphCount()) throwCountMismatch();
    subtable_ = subtable;
    pairSetOffsets_ = data;
    valueFormat1_ = formats.first;
    valueFormat2_ = formats.second;
    pairSets_ = readSharedOffsets<PairSet>(
        data, subtable, pairSetCount, [&formats](DataPointer pairSet) { return readPairSet(pairSet, formats); },
        formats.kind());
}

PairPositioningFormat1::~PairPositioningFormat1() = default;

const PairPositioningFormat1::PairSet* PairPositioningFormat1::pairSet(GlyphId first) const {
    uint16_t index = 0;
    if (!findRecord(*coverage_, first, pairSets_.size(), index)) return nullptr;
    return pairSets_[index].get();
}

bool PairPositioningFormat1::apply(Iterator, Iterator& current, Iterator last, Iterator, AlternateSelector&) {
    uint16_t index = 0;
    Iterator second = current;
    if (findRecord(*coverage_, current->glyphId(), pairSets_.size(), index) && ++second != last) {
        GlyphId secondGlyph = second->glyphId();
        const PairSet& pairSet = *pairSets_[index];
        for (const PairValueRecord& record : pairSet) {
            if (record.secondGlyph == secondGlyph) {
                auto pairSetArrays = [this, index] { return pairSetValueArrays(index); };
                adjustPair(record.value, static_cast<uint32_t>(&record - pairSet.data()), pairSetArrays, current,
                           second, secondUnchanged_);
                return true;
            }
        }
    }
    ++current;
    return false;
}

PairValueArrays PairPositioningFormat1::pairSetValueArrays(uint16_t index) const {
    ValueFormats formats{valueFormat1_, valueFormat2_};
    DataPointer pairSet = subtable_ + (pairSetOffsets_ + 2u * index).readUInt16();
    // Each pair starts with its second glyph.
    return pairValueArrays(formats, pairSet, pairSet + 4, 2 + formats.size());
}

PairPositioningFormat2::PairPositioningFormat2(DataPointer data, LayoutFont* font) {
    ErrorContext context("Reading pair positioning format 2 table");
    DataPointer subtable = data;
    ValueFormats formats = readPairHeader(subtable, data, font, coverage_);
    secondUnchanged_ = formats.second == 0;
    classDef1_ = readClassDef(subtable + data.readUInt16());
    classDef2_ = readClassDef(subtable + data.readUInt16());
    uint16_t class1Count = data.readUInt16();
    class2Count_ = data.readUInt16();
    if (class1Count != classDef1_->classCount() || class2Count_ != classDef2_->classCount()) throwCountMismatch();
    // Class counts come cheaply from a damaged class definition; records of
    // no bytes are all the zero pair, so one stands for the whole grid.
    uint32_t recordCount = uint32_t(class1Count) * class2Count_;
    places_ = pairValueArrays(formats, subtable, data, formats.size());
    if (formats.size() == 0) {
        records_.push_back(readPairValue(formats, data));
        return;
    }
    reserveRecords(records_, recordCount, data, formats.size());
    for (uint32_t i = 0; i < recordCount; ++i) records_.push_back(readPairValue(formats, data));
}

PairPositioningFormat2::~PairPositioningFormat2() = default;

const PairValue& PairPositioningFormat2::record(uint16_t class1, uint16_t class2) const {
    return records_[recordIndex(class1, class2)];
}

uint32_t PairPositioningFormat2::recordIndex(uint16_t class1, uint16_t class2) const {
    if (records_.size() == 1) return 0;
    return uint32_t(class1) * class2Count_ + class2;
}

bool PairPositioningFormat2::apply(Iterator, Iterator& current, Iterator last, Iterator, AlternateSelector&) {
    Iterator second = current;
    if (!coverage_->find(current->glyphId()) || ++second == last) {
        ++current;
        return false;
    }
    // Reading made the class counts those of the class definitions, so both
    // classes lie inside the grid.
    uint16_t class1 = classDef1_->classOf(current->glyphId());
    uint16_t class2 = classDef2_->classOf(second->glyphId());
    auto arrays = [this]() -> const PairValueArrays& { return places_; };
    adjustPair(record(class1, class2), recordIndex(class1, class2), arrays, current, second, secondUnchanged_);
    return true;
}

}  // namespace OpenType
