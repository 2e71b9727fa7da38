#ifndef OPENTYPE_GPOS_MARK_ATTACHMENT_H
#define OPENTYPE_GPOS_MARK_ATTACHMENT_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/layout/anchor.h"
#include "opentype/layout/coverage.h"
#include "opentype/layout/lookup.h"
#include "util/counted_ptr.h"

namespace OpenType {

class LayoutFont;

// A covered mark: its mark class, which picks the anchor on the glyph it
// attaches to, and its own anchor (none when it has none).
struct MarkRecord {
    uint16_t markClass = 0;
    OptionalAnchor anchor;
};

// Rows of one anchor per mark class, none where the glyph has none for a
// class: a row per base, or per component of a ligature. Kept in one
// vector, row after row.
class ClassAnchorRows {
public:
    ClassAnchorRows() = default;
    // rowCount rows of classCount 16-bit anchor offsets at data, each counted
    // from origin; data is left past them.
    ClassAnchorRows(DataPointer& data, const DataPointer& origin, uint16_t rowCount, uint16_t classCount);

    size_t rowCount() const noexcept { return rowCount_; }
    // The anchor of the mark's class in row; the class comes from the file
    // unchecked, so one beyond the class count ends the application with an
    // error.
    const OptionalAnchor& anchor(size_t row, const MarkRecord& mark) const;
    // The device tables of that anchor, which is there.
    AnchorDevices devices(size_t row, const MarkRecord& mark) const;

private:
    size_t rowCount_ = 0;
    uint16_t classCount_ = 0;
    std::vector<OptionalAnchor> anchors_;
    // Where the anchors' offsets lie, and what they count from.
    DataPointer offsets_;
    DataPointer origin_;
};

// What mark-to-base and mark-to-ligature share: a covered mark finds the
// glyph before it to attach to, and attaches if that glyph is covered too.
class MarkAttachment : public LookupSubtable {
public:
    ~MarkAttachment() override;
    bool apply(Iterator first, Iterator& current, Iterator last, Iterator end, AlternateSelector& selector) final;
    const Coverage* leadingCoverage() const final { return markCoverage_.get(); }

protected:
    explicit MarkAttachment(bool markToMark) : markToMark_(markToMark) {}

    // Reads the fields both layouts share, from the format up to the mark
    // array, and returns the class count; data is left at the offset of the
    // array of bases or ligatures.
    uint16_t readMarks(const DataPointer& subtable, DataPointer& data, LayoutFont* font);
    // Attaches the mark at current by its anchor to the anchor of its class
    // in row of targetRows on the glyph at target; a missing anchor on either
    // side leaves the mark where it is.
    bool attachBy(const Iterator& current, const MarkRecord& mark, const Iterator& target,
                  const ClassAnchorRows& targetRows, size_t row) const;

    virtual size_t targetCount() const = 0;
    // Attaches the mark at current to the glyph at target, whose coverage
    // index is targetIndex.
    virtual bool attach(const Iterator& current, const MarkRecord& mark, const Iterator& target,
                        uint16_t targetIndex) = 0;

    CoveragePtr markCoverage_;
    // The bases or the ligatures.
    CoveragePtr targetCoverage_;
    // Indexed by mark coverage index.
    std::vector<MarkRecord> marks_;
    DataPointer markArray_;

private:
    // The device tables of the mark's own anchor, which is there.
    AnchorDevices markDevices(const MarkRecord& mark) const;
    // The preceding visible glyph, walking on over marks unless in
    // mark-to-mark mode, but never before first.
    Iterator target(const Iterator& first, Iterator current) const;

    bool markToMark_;
};

// Puts marks on the nearest preceding base glyph (lookup type 4) or, in the
// mark-to-mark mode of lookup type 6, on the preceding glyph whatever it is.
class MarkToBasePositioning : public MarkAttachment {
public:
    MarkToBasePositioning(DataPointer data, LayoutFont* font, bool markToMark);

private:
    size_t targetCount() const override { return bases_.rowCount(); }
    bool attach(const Iterator& current, const MarkRecord& mark, const Iterator& target, uint16_t targetIndex) override;

    // A row per base, by base coverage index.
    ClassAnchorRows bases_;
};

// Puts marks on the component of the preceding ligature they belong to.
class MarkToLigaturePositioning : public MarkAttachment {
public:
    // One row per component, in file order.
    using LigatureAttach = ClassAnchorRows;

    MarkToLigaturePositioning(DataPointer data, LayoutFont* font);

private:
    size_t targetCount() const override { return ligatures_.size(); }
    bool attach(const Iterator& current, const MarkRecord& mark, const Iterator& target, uint16_t targetIndex) override;

    // Indexed by ligature coverage index. Tables that several offsets share
    // are decoded once and shared here too.
    std::vector<util::counted_ptr<LigatureAttach>> ligatures_;
};

}  // namespace OpenType

#endif
