/*
 * Declares the GPOS lookup subtables that adjust one glyph at a time, decoded when constructed and
 * then applied glyph by glyph through the LookupSubtable interface.
 */
#ifndef OPENTYPE_GPOS_SINGLE_POSITIONING_H
#define OPENTYPE_GPOS_SINGLE_POSITIONING_H

#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/gpos/value_record.h"
#include "opentype/layout/coverage.h"
#include "opentype/layout/lookup.h"

namespace OpenType {

class LayoutFont;

// Moves every covered glyph by the same value record.
class SinglePositioningFormat1 : public LookupSubtable {
public:
    SinglePositioningFormat1(DataPointer data, LayoutFont* font);
    ~SinglePositioningFormat1() override;
    bool apply(Iterator first, Iterator& current, Iterator last, Iterator end, AlternateSelector& selector) override;
    const Coverage* leadingCoverage() const override { return coverage_.get(); }

private:
    CoveragePtr coverage_;
    // Decoded once for all covered glyphs; place_ only serves to find the same record's device
    // offsets again.
    ValueRecord value_;
    ValueRecordArray place_;
};

// Moves each covered glyph by the value record of its coverage index.
class SinglePositioningFormat2 : public LookupSubtable {
public:
    SinglePositioningFormat2(DataPointer data, LayoutFont* font);
    ~SinglePositioningFormat2() override;
    bool apply(Iterator first, Iterator& current, Iterator last, Iterator end, AlternateSelector& selector) override;
    const Coverage* leadingCoverage() const override { return coverage_.get(); }

private:
    CoveragePtr coverage_;
    // Indexed by coverage index. Holds one entry per glyph the coverage counts, zero records
    // included when the value format selects no fields.
    std::vector<ValueRecord> values_;
    ValueRecordArray places_;
};

}  // namespace OpenType

#endif
