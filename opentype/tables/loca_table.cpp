/*
 * Converts the glyph offsets between the halved 16-bit or full 32-bit form in the file and plain
 * byte offsets in memory. Reading takes the format from 'head'; building starts short and calls
 * addOffset per glyph, and serialise writes whichever format results.
 */
#include "opentype/tables/loca_table.h"

#include "opentype/tables/head_table.h"
#include "opentype/tables/maxp_table.h"

namespace OpenType {

namespace {

constexpr uint32_t largestShortOffset = 65535;

}  // namespace

LocaTable::LocaTable(FontFile* font, DataPointer data, const HeadTable& head, const MaxpTable& maxp)
    : Table(font), format_(head.indexToLocFormat()) {
    uint32_t count = uint32_t(maxp.numGlyphs()) + 1;
    offsets_.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        offsets_.push_back(format_ == 1 ? data.readUInt32() : uint32_t(data.readUInt16()) * 2);
}

LocaTable::LocaTable(FontFile* font, uint32_t count) : Table(font) { offsets_.reserve(count); }

LocaTable::~LocaTable() = default;

BlockPtr LocaTable::serialise() {
    auto block = util::make_counted<MemoryBlock>();
    block->reserve(uint32_t(offsets_.size()) * (format_ == 1 ? 4 : 2));
    DataWriter out(block);
    for (uint32_t offset : offsets_) {
        // Halving drops the lowest bit, so short offsets must be even.
        if (format_ == 1)
            out.writeUInt32(offset);
        else
            out.writeUInt16(static_cast<uint16_t>(offset / 2));
    }
    return block;
}

Tag LocaTable::tag() const { return Tag("loca"); }

void LocaTable::addOffset(uint32_t offset) {
    // Earlier offsets are held unhalved, so none needs converting when the format changes.
    if (offset > largestShortOffset) format_ = 1;
    offsets_.push_back(offset);
}

}  // namespace OpenType
