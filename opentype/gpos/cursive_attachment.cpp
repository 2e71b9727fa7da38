#include "opentype/gpos/cursive_attachment.h"

#include "opentype/core/exception.h"
#include "opentype/gpos/subtable_reading.h"
#include "opentype/layout/glyph_string.h"
#include "opentype/layout/record_reading.h"

namespace OpenType {

namespace {

constexpr uint16_t rightToLeft = 0x0001;

// Before child hangs from newParent, the chain it hung from turns round, so
// that the glyphs it held on to now hang from it, up to newParent if that
// lies on the chain. A damaged font can make a chain loop: the walk stops
// after as many links as the string has glyphs.
void reverseChain(GlyphElement& child, const GlyphElement* newParent, size_t glyphCount) {
    GlyphElement* element = &child;
    std::vector<GlyphElement*> chain;
    while (GlyphElement* parent = element->cursiveParent()) {
        if (chain.size() == glyphCount) break;
        chain.push_back(element);
        if (parent == newParent) break;
        element = parent;
    }
    // From the far end back, each parent hangs from the glyph that hung from
    // it, by the opposite offset.
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        GlyphElement& hanging = **link;
        GlyphElement* parent = hanging.cursiveParent();
        int16_t y = hanging.offset().y;
        hanging.unhang();
        hanging.setOffset({hanging.offset().x, y});
        if (parent != newParent) parent->hangFrom(&hanging, static_cast<int16_t>(-y));
    }
}

}  // namespace

CursiveAttachment::CursiveAttachment(DataPointer data, LayoutFont* font) {
    ErrorContext context("Reading cursive attachment format 1 table");
    DataPointer subtable = data;
    data.advance(2);  // format
    coverage_ = readCoverageAt(subtable, data, font);
    uint16_t count = data.readUInt16();
    if (count != coverage_->glyphCount())
        throw Exception("Number of entry and exit records does not equal number of glyphs in coverage table");
    reserveRecords(records_, count, data, 4);
    for (uint16_t i = 0; i < count; ++i) {
        EntryExit record;
        record.entry = readOptionalAnchor(subtable, data.readUInt16());
        record.exit = readOptionalAnchor(subtable, data.readUInt16());
        records_.push_back(record);
    }
}

CursiveAttachment::~CursiveAttachment() = default;

const CursiveAttachment::EntryExit* CursiveAttachment::recordAt(const Iterator& position) const {
    uint16_t index = 0;
    return findRecord(*coverage_, position->glyphId(), records_.size(), index) ? &records_[index] : nullptr;
}

bool CursiveAttachment::apply(Iterator first, Iterator& current, Iterator, Iterator, AlternateSelector&) {
    const EntryExit* entering = current != first ? recordAt(current) : nullptr;
    if (entering == nullptr || !entering->entry) {
        ++current;
        return false;
    }
    Iterator previous = current;
    --previous;
    current.string()->chargeSteps();
    const EntryExit* exiting = recordAt(previous);
    if (exiting == nullptr || !exiting->exit) {
        ++current;
        return false;
    }
    GlyphElement& exitGlyph = *previous;
    GlyphElement& entryGlyph = *current;
    Coordinates exit = exitGlyph.anchorPoint(*exiting->exit);
    Coordinates entry = entryGlyph.anchorPoint(*entering->entry);

    exitGlyph.setAdvance(static_cast<uint16_t>(exit.x + exitGlyph.offset().x));
    int16_t shift = static_cast<int16_t>(entry.x + entryGlyph.offset().x);
    entryGlyph.setAdvance(static_cast<uint16_t>(entryGlyph.advance() - shift));
    entryGlyph.setOffset({static_cast<int16_t>(entryGlyph.offset().x - shift), entryGlyph.offset().y});

    bool fromTheEnd = (current.flag().bits & rightToLeft) != 0;
    GlyphElement& child = fromTheEnd ? exitGlyph : entryGlyph;
    GlyphElement& parent = fromTheEnd ? entryGlyph : exitGlyph;
    int16_t y = static_cast<int16_t>(fromTheEnd ? entry.y - exit.y : exit.y - entry.y);
    reverseChain(child, &parent, current.string()->elements().size());
    child.hangFrom(&parent, y);
    // A parent that hung from its new child lets go.
    if (parent.cursiveParent() == &child) parent.unhang();
    ++current;
    return true;
}

}  // namespace OpenType
