/*
 * Decodes the two formats of GPOS single positioning and adjusts covered glyphs by the records
 * read. The constructors take coverage and values out of the subtable and also note where the
 * records lie, so that apply() can go back to the table for device offsets in a font that follows
 * variations. apply() looks the current glyph up, adjusts it on a hit and moves current on by one
 * either way.
 */
#include "opentype/gpos/single_positioning.h"

#include "opentype/core/exception.h"
#include "opentype/gpos/subtable_reading.h"
#include "opentype/layout/record_reading.h"

namespace OpenType {

SinglePositioningFormat1::SinglePositioningFormat1(DataPointer data, LayoutFont* font) {
    ErrorContext context("Reading single positioning format 1 table");
    DataPointer subtable = data;
    data.advance(2);  // format
    coverage_ = readCoverageAt(subtable, data, font);
    uint16_t valueFormat = data.readUInt16();
    // Must come before value_ is read, which moves data past the record. With a single record the
    // stride is never multiplied by more than index 0.
    place_ = ValueRecordArray(valueFormat, subtable, data, 0);
    value_ = ValueRecord(valueFormat, data);
}

SinglePositioningFormat1::~SinglePositioningFormat1() = default;

bool SinglePositioningFormat1::apply(Iterator, Iterator& current, Iterator, Iterator, AlternateSelector&) {
    bool covered = coverage_->find(current->glyphId());
    if (covered) value_.apply(current, [this] { return place_.devices(0); });
    ++current;
    return covered;
}

SinglePositioningFormat2::SinglePositioningFormat2(DataPointer data, LayoutFont* font) {
    ErrorContext context("Reading single positioning format 2 table");
    DataPointer subtable = data;
    data.advance(2);  // format
    coverage_ = readCoverageAt(subtable, data, font);
    uint16_t valueFormat = data.readUInt16();
    uint16_t valueCount = data.readUInt16();
    if (valueCount != coverage_->glyphCount()) throwCountMismatch();
    // Records of no bytes are all the zero record, which the bytes left
    // cannot bound.
    uint32_t size = valueRecordSize(valueFormat);
    // Noted while data still stands at the first record. With format 0x0005 a record takes 4
    // bytes, so record 3 starts 12 bytes further on.
    places_ = ValueRecordArray(valueFormat, subtable, data, size);
    if (size == 0) {
        values_.assign(valueCount, ValueRecord());
        return;
    }
    reserveRecords(values_, valueCount, data, size);
    for (uint16_t i = 0; i < valueCount; ++i) values_.push_back(ValueRecord(valueFormat, data));
}

SinglePositioningFormat2::~SinglePositioningFormat2() = default;

bool SinglePositioningFormat2::apply(Iterator, Iterator& current, Iterator, Iterator, AlternateSelector&) {
    uint16_t index = 0;
    bool covered = findRecord(*coverage_, current->glyphId(), values_.size(), index);
    if (covered) values_[index].apply(current, [this, index] { return places_.devices(index); });
    ++current;
    return covered;
}

}  // namespace OpenType
