/*
 * Reads mark positioning subtables and attaches marks to an earlier glyph in the string. Each
 * constructor reads the shared head through readMarks, then its own array of anchor rows, and
 * checks array counts against the coverage tables, so that a coverage index can serve as an array
 * index. When applied, MarkAttachment::apply finds the mark's record and its target, the
 * subclass's attach picks the anchor row, and attachBy joins the two anchors. Device tables are
 * not kept: they are read again from the table's bytes when needed.
 */
#include "opentype/gpos/mark_attachment.h"

#include "opentype/core/exception.h"
#include "opentype/gpos/subtable_reading.h"
#include "opentype/layout/glyph_string.h"
#include "opentype/layout/layout_font.h"
#include "opentype/layout/record_reading.h"
#include "opentype/layout/shared_structures.h"

namespace OpenType {

namespace {

// Anchor offsets count from the start of the mark array, so markArray stays there while data walks
// the records.
std::vector<MarkRecord> readMarkArray(DataPointer markArray, const Coverage& markCoverage) {
    DataPointer data = markArray;
    uint16_t markCount = data.readUInt16();
    if (markCount != markCoverage.glyphCount()) {
        throw Exception("Number of glyphs in mark array does not equal number of glyphs in coverage table");
    }
    std::vector<MarkRecord> marks;
    reserveRecords(marks, markCount, data, 4);
    for (uint16_t i = 0; i < markCount; ++i) {
        MarkRecord mark;
        mark.markClass = data.readUInt16();
        mark.anchor = readOptionalAnchor(markArray, data.readUInt16());
        marks.push_back(mark);
    }
    return marks;
}

// The copy data moves past the component count to the offsets; attach stays behind as the origin
// they count from.
util::counted_ptr<MarkToLigaturePositioning::LigatureAttach> readLigatureAttach(DataPointer attach,
                                                                                uint16_t classCount) {
    DataPointer data = attach;
    uint16_t componentCount = data.readUInt16();
    return util::make_counted<MarkToLigaturePositioning::LigatureAttach>(data, attach, componentCount, classCount);
}

}  // namespace

// ---------------------------------------------------------------- shared

ClassAnchorRows::ClassAnchorRows(DataPointer& data, const DataPointer& origin, uint16_t rowCount, uint16_t classCount)
    : rowCount_(rowCount), classCount_(classCount), offsets_(data), origin_(origin) {
    // Widened before multiplying: the largest product, 65535 * 65535 = 4294836225, still fits in
    // 32 bits. The loop moves the caller's data, while offsets_ was copied earlier and keeps
    // pointing at the first offset.
    uint32_t count = uint32_t(rowCount) * classCount;
    reserveRecords(anchors_, count, data, 2);
    for (uint32_t i = 0; i < count; ++i) anchors_.push_back(readOptionalAnchor(origin, data.readUInt16()));
}

// Row 2 of a table with 3 classes, for a mark of class 1, is element 2 * 3 + 1 = 7. Only the class
// is checked here: the caller must keep row below rowCount().
const OptionalAnchor& ClassAnchorRows::anchor(size_t row, const MarkRecord& mark) const {
    if (mark.markClass >= classCount_) {
        throw Exception("Mark class " + util::decimal(mark.markClass) + " not below the class count " +
                        util::decimal(uint32_t(classCount_)));
    }
    return anchors_[row * classCount_ + mark.markClass];
}

// Uses the same index as anchor(), times two bytes: element 7 has its offset 14 bytes past
// offsets_. The class is not checked again, so anchor() must have accepted this mark first.
AnchorDevices ClassAnchorRows::devices(size_t row, const MarkRecord& mark) const {
    DataPointer offset = offsets_ + static_cast<uint32_t>(2 * (row * classCount_ + mark.markClass));
    return readAnchorDevices(origin_ + offset.readUInt16());
}

MarkAttachment::~MarkAttachment() = default;

bool MarkAttachment::apply(Iterator first, Iterator& current, Iterator, Iterator, AlternateSelector&) {
    uint16_t mark = 0;
    uint16_t targetIndex = 0;
    bool attached = false;
    // The first glyph has nothing before it, and target() steps back before it tests anything, so
    // it must not be called there.
    if (current != first && findRecord(*markCoverage_, current->glyphId(), marks_.size(), mark)) {
        Iterator found = target(first, current);
        if (findRecord(*targetCoverage_, found->glyphId(), targetCount(), targetIndex))
            attached = attach(current, marks_[mark], found, targetIndex);
    }
    // Moves on by one glyph whether or not the mark was attached, so that the caller's walk makes
    // progress.
    ++current;
    return attached;
}

// The reads follow the order of the fields in the file. markCoverage_ has to be set before the
// mark array is read, as the array's count is checked against it.
uint16_t MarkAttachment::readMarks(const DataPointer& subtable, DataPointer& data, LayoutFont* font) {
    data.advance(2);  // format
    markCoverage_ = readCoverageAt(subtable, data, font);
    targetCoverage_ = readCoverageAt(subtable, data, font);
    uint16_t classCount = data.readUInt16();
    markArray_ = subtable + data.readUInt16();
    marks_ = readMarkArray(markArray_, *markCoverage_);
    return classCount;
}

bool MarkAttachment::attachBy(const Iterator& current, const MarkRecord& mark, const Iterator& target,
                              const ClassAnchorRows& targetRows, size_t row) const {
    // Looked up before the mark's own anchor is tested, so a class out of range throws even for a
    // mark without an anchor.
    const OptionalAnchor& targetAnchor = targetRows.anchor(row, mark);
    if (!mark.anchor || !targetAnchor) return false;
    AnchorWithDevices markAnchor(*mark.anchor);
    AnchorWithDevices baseAnchor(*targetAnchor);
    // Both anchors are known to be there by now, as both device readers require. Without variation
    // tracking the rereading is skipped.
    if (current->font()->tracksVariations()) {
        markAnchor.devices = markDevices(mark);
        baseAnchor.devices = targetRows.devices(row, mark);
    }
    current->attachTo(markAnchor, target, baseAnchor);
    return true;
}

// After the count, each mark's class and anchor offset.
AnchorDevices MarkAttachment::markDevices(const MarkRecord& mark) const {
    // The index comes from the record's address, so mark must be an element of marks_, not a copy.
    // For index 2 the offset lies at byte 2 + 4 * 2 + 2 = 12.
    DataPointer offset = markArray_ + static_cast<uint32_t>(2 + 4 * (&mark - marks_.data()) + 2);
    return readAnchorDevices(markArray_ + offset.readUInt16());
}

// With a base followed by two marks, the second mark steps over the first to reach the base; in
// mark-to-mark mode it stops at the first mark. If there are only marks back to first, first
// itself is returned, and apply's coverage lookup decides. Each step back is charged to the
// string.
MarkAttachment::Iterator MarkAttachment::target(const Iterator& first, Iterator current) const {
    do {
        --current;
        current.string()->chargeSteps();
    } while (current != first && !markToMark_ && current->glyphClass() == GlyphElement::markGlyph);
    return current;
}

// ---------------------------------------------------------------- mark to base

MarkToBasePositioning::MarkToBasePositioning(DataPointer data, LayoutFont* font, bool markToMark)
    : MarkAttachment(markToMark) {
    ErrorContext context("Reading mark to base positioning format 1 table");
    DataPointer subtable = data;
    uint16_t classCount = readMarks(subtable, data, font);
    DataPointer baseArray = subtable + data.readUInt16();
    DataPointer records = baseArray;
    uint16_t baseCount = records.readUInt16();
    // The target's coverage index is used directly as the row, so both counts must agree.
    if (baseCount != targetCoverage_->glyphCount()) {
        throw Exception("Number of glyphs in base array does not equal number of glyphs in coverage table");
    }
    bases_ = ClassAnchorRows(records, baseArray, baseCount, classCount);
}

bool MarkToBasePositioning::attach(const Iterator& current, const MarkRecord& mark, const Iterator& target,
                                   uint16_t targetIndex) {
    return attachBy(current, mark, target, bases_, targetIndex);
}

// ---------------------------------------------------------------- mark to ligature

MarkToLigaturePositioning::MarkToLigaturePositioning(DataPointer data, LayoutFont* font) : MarkAttachment(false) {
    ErrorContext context("Reading mark to ligature positioning format 1 table");
    DataPointer subtable = data;
    uint16_t classCount = readMarks(subtable, data, font);
    DataPointer ligatureArray = subtable + data.readUInt16();
    DataPointer offsets = ligatureArray;
    uint16_t ligatureCount = offsets.readUInt16();
    if (ligatureCount != targetCoverage_->glyphCount()) {
        throw Exception("Number of glyphs in ligature array does not equal number of glyphs in coverage table");
    }
    // Each ligature has its own number of components, hence a separate set of rows for each, while
    // the class count is the same for all.
    ligatures_ = readSharedOffsets<LigatureAttach>(
        offsets, ligatureArray, ligatureCount,
        [classCount](DataPointer attach) { return readLigatureAttach(attach, classCount); }, classCount,
        RecordCount{0, classCount});
}

// The mark belongs to the component that has componentsAfter components
// after it.
bool MarkToLigaturePositioning::attach(const Iterator& current, const MarkRecord& mark, const Iterator& target,
                                       uint16_t targetIndex) {
    const LigatureAttach& components = *ligatures_[targetIndex];
    uint32_t componentCount = static_cast<uint32_t>(components.rowCount());
    uint16_t componentsAfter = current->componentsAfter();
    // Keeps the unsigned subtraction below from wrapping; a ligature with no components always
    // ends here.
    if (componentsAfter >= componentCount) {
        throw Exception("Ligature component count " + util::decimal(componentCount) + " too low to attach mark " +
                        util::decimal(componentsAfter) + " components back");
    }
    // Rows run from the first component, the mark counts from the last: with 3 components and 1
    // after the mark's own, the row is 3 - 1 - 1 = 1, the middle one.
    return attachBy(current, mark, target, components, componentCount - 1 - componentsAfter);
}

}  // namespace OpenType
