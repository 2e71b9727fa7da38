#ifndef OPENTYPE_GPOS_PAIR_POSITIONING_H
#define OPENTYPE_GPOS_PAIR_POSITIONING_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/gpos/value_record.h"
#include "opentype/layout/class_def.h"
#include "opentype/layout/coverage.h"
#include "opentype/layout/lookup.h"
#include "util/counted_ptr.h"

namespace OpenType {

class LayoutFont;

// The adjustments of the first and the second glyph of a pair.
struct PairValue {
    ValueRecord value1;
    ValueRecord value2;
};

// Where the first and the second records of a subtable's pairs lie.
struct PairValueArrays {
    ValueRecordArray first;
    ValueRecordArray second;
};

// Kerning by glyph pairs: for each covered first glyph, the second glyphs it
// kerns with.
class PairPositioningFormat1 : public LookupSubtable {
public:
    struct PairValueRecord {
        GlyphId secondGlyph;
        PairValue value;
    };
    // In file order, neither sorted nor checked: the first match wins.
    using PairSet = std::vector<PairValueRecord>;

    PairPositioningFormat1(DataPointer data, LayoutFont* font);
    ~PairPositioningFormat1() override;
    bool apply(Iterator first, Iterator& current, Iterator last, Iterator end, AlternateSelector& selector) override;
    const Coverage* leadingCoverage() const override { return coverage_.get(); }
    // The pairs of a first glyph, or null when it is not covered.
    const PairSet* pairSet(GlyphId first) const;

private:
    // Where the records of the pair set of that coverage index lie.
    PairValueArrays pairSetValueArrays(uint16_t index) const;

    CoveragePtr coverage_;
    // Indexed by coverage index. Pair sets that several offsets share are
    // decoded once and shared here too.
    std::vector<util::counted_ptr<PairSet>> pairSets_;
    bool secondUnchanged_ = false;
    // For finding the records of a pair set in the table.
    DataPointer subtable_;
    DataPointer pairSetOffsets_;
    uint16_t valueFormat1_ = 0;
    uint16_t valueFormat2_ = 0;
};

// Kerning by classes: the class of the first glyph and that of the second
// select one pair of value records.
class PairPositioningFormat2 : public LookupSubtable {
public:
    PairPositioningFormat2(DataPointer data, LayoutFont* font);
    ~PairPositioningFormat2() override;
    bool apply(Iterator first, Iterator& current, Iterator last, Iterator end, AlternateSelector& selector) override;
    const Coverage* leadingCoverage() const override { return coverage_.get(); }
    const ClassDef& classDef1() const noexcept { return *classDef1_; }
    const ClassDef& classDef2() const noexcept { return *classDef2_; }
    uint16_t class2Count() const noexcept { return class2Count_; }
    const PairValue& record(uint16_t class1, uint16_t class2) const;

private:
    // The grid position of the pair of these classes.
    uint32_t recordIndex(uint16_t class1, uint16_t class2) const;

    CoveragePtr coverage_;
    ClassDefPtr classDef1_;
    ClassDefPtr classDef2_;
    uint16_t class2Count_ = 0;
    // Row by row, class 2 varying fastest; a single entry when the records
    // take no bytes and so are all alike.
    std::vector<PairValue> records_;
    bool secondUnchanged_ = false;
    PairValueArrays places_;
};

}  // namespace OpenType

#endif
