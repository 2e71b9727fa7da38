#include "opentype/tables/gvar_table.h"

#include "opentype/tables/maxp_table.h"

namespace OpenType {

namespace {

constexpr uint32_t gvarVersion = 0x00010000;
constexpr uint32_t headerLength = 20;
// Flags bit 0: the offsets are 32-bit; else they are 16-bit halves.
constexpr uint16_t longOffsets = 0x0001;

// count bytes at offset of the table, which must hold them.
BlockPtr bytesAt(const DataPointer& table, uint64_t offset, uint32_t count, const char* what) {
    if (offset + count > table.block()->length()) throw Exception(util::shared_string(what) + " beyond the table");
    return DataPointer(table.block(), static_cast<uint32_t>(offset)).readBlock(count);
}

}  // namespace

GvarTable::GvarTable(FontFile* font, DataPointer data, const MaxpTable& maxp) : Table(font) {
    DataPointer table = data;
    uint32_t version = data.readUInt32();
    if (version != gvarVersion) throw Exception("Unknown table version number " + util::shared_string(version, 16));
    axisCount_ = data.readUInt16();
    sharedTupleCount_ = data.readUInt16();
    uint32_t sharedTuplesOffset = data.readUInt32();
    uint16_t glyphCount = data.readUInt16();
    if (glyphCount != maxp.numGlyphs())
        throw Exception("Glyph count " + util::shared_string(uint32_t(glyphCount)) + " differs from the font's " +
                        util::shared_string(uint32_t(maxp.numGlyphs())));
    flags_ = data.readUInt16();
    uint32_t dataOffset = data.readUInt32();

    offsets_.reserve(glyphCount + 1u);
    for (uint32_t i = 0; i <= glyphCount; ++i) {
        offsets_.push_back((flags_ & longOffsets) != 0 ? data.readUInt32() : uint32_t(data.readUInt16()) * 2);
        if (i > 0 && offsets_[i] < offsets_[i - 1])
            throw Exception("Variation data offsets decrease at glyph " + util::shared_string(uint32_t(i)));
    }
    sharedTuples_ = bytesAt(table, sharedTuplesOffset, uint32_t(axisCount_) * sharedTupleCount_ * 2, "Shared tuples");
    uint32_t start = offsets_.front();
    variationData_ = bytesAt(table, uint64_t(dataOffset) + start, offsets_.back() - start, "Glyph variation data");
    for (uint32_t& offset : offsets_) offset -= start;
}

GvarTable::~GvarTable() = default;

BlockPtr GvarTable::serialise() {
    // Short offsets count 2-byte units in 16 bits.
    if (offsets_.back() / 2 > 0xFFFF) flags_ |= longOffsets;
    uint32_t offsetLength = (flags_ & longOffsets) != 0 ? 4 : 2;
    uint32_t sharedTuplesOffset = headerLength + offsetLength * uint32_t(offsets_.size());
    auto block = util::make_counted<MemoryBlock>();
    DataWriter out(block);
    out.writeUInt32(gvarVersion);
    out.writeUInt16(axisCount_);
    out.writeUInt16(sharedTupleCount_);
    out.writeUInt32(sharedTuplesOffset);
    out.writeUInt16(glyphCount());
    out.writeUInt16(flags_);
    out.writeUInt32(sharedTuplesOffset + sharedTuples_->length());
    for (uint32_t offset : offsets_) {
        if (offsetLength == 4) {
            out.writeUInt32(offset);
        } else {
            out.writeUInt16(static_cast<uint16_t>(offset / 2));
        }
    }
    out.writeBlock(sharedTuples_);
    out.writeBlock(variationData_);
    for (const BlockPtr& data : addedData_) out.writeBlock(data);
    return block;
}

Tag GvarTable::tag() const { return Tag("gvar"); }

void GvarTable::addGlyphs(uint16_t count) { offsets_.insert(offsets_.end(), count, offsets_.back()); }

void GvarTable::addGlyph(const BlockPtr& variationData) {
    offsets_.push_back(offsets_.back() + variationData->length());
    if (variationData->length() != 0) addedData_.push_back(variationData);
}

}  // namespace OpenType
