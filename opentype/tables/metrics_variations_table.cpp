/*
 * Reads a metrics variation table far enough to learn which delta set varies each glyph's advance,
 * and lets glyphs be added without rebuilding the rest. Reading decodes the advance mapping at
 * once but only notes where the item variation store lies; the store is decoded on first need and
 * then kept. Adding glyphs first stretches the mapping over the old glyphs, then appends entries
 * for the new ones, which either share a base glyph's delta set or point into a newly made store.
 * Writing appends the changed parts to the bytes read and patches the header's offsets.
 */
#include "opentype/tables/metrics_variations_table.h"

#include <algorithm>

namespace OpenType {

namespace {

constexpr uint32_t tableVersion = 0x00010000;
// The store's offset follows the version, the advance mapping's the store's.
constexpr uint32_t storeField = 4;
constexpr uint32_t advanceMappingField = 8;

// Delta-set index map entry formats: the inner index's bit count less one,
// and above it the entry's byte count less one.
constexpr uint8_t innerBitCountMask = 0x0F;
constexpr uint8_t entrySizeShift = 4;
constexpr uint8_t entrySizeMask = 0x03;

std::vector<uint32_t> readDeltaSetIndexMap(DataPointer data) {
    uint8_t format = data.readUInt8();
    if (format > 1) throw Exception("Unknown delta-set index map format " + util::shared_string(uint32_t(format)));
    uint8_t entryFormat = data.readUInt8();
    uint32_t count = format == 0 ? data.readUInt16() : data.readUInt32();
    // An empty vector stands for a table without a mapping, so a mapping with no entries has to be
    // refused here.
    if (count == 0) throw Exception("Empty advance mapping");
    uint32_t entrySize = ((entryFormat >> entrySizeShift) & entrySizeMask) + 1u;
    uint32_t innerBits = (entryFormat & innerBitCountMask) + 1u;
    // The product is taken in 64 bits because a 32-bit count times 4 can overflow; checking before
    // the reserve keeps a corrupt count from asking for huge memory.
    if (uint64_t(count) * entrySize > data.block()->length() - data.offset())
        throw Exception("Advance mapping of " + util::shared_string(uint32_t(count)) + " entries beyond the table");
    std::vector<uint32_t> mapping;
    mapping.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        for (uint32_t byte = 0; byte < entrySize; ++byte) entry = entry << 8 | data.readUInt8();
        // Entry format 0x18 means 2-byte entries with 9 inner bits: entry 0x0205 splits into outer
        // 1 and inner 5, stored as 0x00010005.
        mapping.push_back((entry >> innerBits) << 16 | (entry & ((1u << innerBits) - 1)));
    }
    return mapping;
}

uint32_t bitCount(uint32_t value) {
    uint32_t bits = 0;
    for (; value != 0; value >>= 1) ++bits;
    return bits;
}

// Format 0 in the narrowest entries that hold every index.
void writeDeltaSetIndexMap(DataWriter& out, const std::vector<uint32_t>& mapping) {
    // OR-ing the indices together keeps the highest bit set in any of them, which is all the
    // widths depend on.
    uint32_t inner = 0, outer = 0;
    for (uint32_t index : mapping) {
        inner |= index & 0xFFFF;
        outer |= index >> 16;
    }
    // At least one bit, since the format stores the count less one. Inner indices up to 300 take 9
    // bits and an outer index of 1 takes one more, so entries are (9 + 1 + 7) / 8 = 2 bytes and
    // the format byte is 0x18.
    uint32_t innerBits = std::max(bitCount(inner), 1u);
    uint32_t entrySize = (innerBits + bitCount(outer) + 7) / 8;
    out.writeUInt8(0);
    out.writeUInt8(static_cast<uint8_t>((entrySize - 1) << entrySizeShift | (innerBits - 1)));
    out.writeUInt16(static_cast<uint16_t>(mapping.size()));
    for (uint32_t index : mapping) {
        uint32_t entry = (index >> 16) << innerBits | (index & 0xFFFF);
        for (uint32_t byte = entrySize; byte-- > 0;) out.writeUInt8(static_cast<uint8_t>(entry >> (8 * byte)));
    }
}

}  // namespace

MetricsVariationsTable::MetricsVariationsTable(FontFile* font, const Tag& tag, DataPointer data)
    : Table(font), tag_(tag), bytes_(data.block()) {
    uint32_t version = data.readUInt32();
    if (version != tableVersion) throw Exception("Unknown table version number " + util::shared_string(version, 16));
    storeOffset_ = data.readUInt32();
    uint32_t advanceMappingOffset = data.readUInt32();
    if (advanceMappingOffset == 0) return;
    if (advanceMappingOffset > bytes_->length()) throw Exception("Advance mapping beyond the table");
    advanceMapping_ = readDeltaSetIndexMap(DataPointer(bytes_, advanceMappingOffset));
}

MetricsVariationsTable::~MetricsVariationsTable() = default;

BlockPtr MetricsVariationsTable::serialise() {
    if (!glyphsAdded_) return bytes_;
    auto block = util::make_counted<MemoryBlock>();
    DataWriter out(block);
    out.writeBlock(bytes_);
    out.align(4);
    uint32_t mappingOffset = out.offset();
    writeDeltaSetIndexMap(out, advanceMapping_);
    // Overwrites the field in the copied header. The old bytes start the new block, so offsets
    // left unpatched still hold.
    DataWriter(DataPointer(block, advanceMappingField)).writeUInt32(mappingOffset);
    if (newStore_) {
        out.align(4);
        uint32_t newStoreOffset = out.offset();
        out.writeBlock(newStore_);
        DataWriter(DataPointer(block, storeField)).writeUInt32(newStoreOffset);
    }
    return block;
}

Tag MetricsVariationsTable::tag() const { return tag_; }

void MetricsVariationsTable::mapOldGlyphs(uint16_t glyphCount) {
    if (advanceMapping_.empty()) {
        for (uint32_t glyph = 0; glyph < glyphCount; ++glyph) advanceMapping_.push_back(glyph);
    } else {
        // Short mappings repeat their last entry, as lookups past the end do; longer ones are cut,
        // so that the next entry appended belongs to glyph glyphCount.
        advanceMapping_.resize(glyphCount, advanceMapping_.back());
    }
    glyphsAdded_ = true;
}

void MetricsVariationsTable::addGlyphs(uint16_t glyphCount, const std::vector<GlyphId>& bases) {
    mapOldGlyphs(glyphCount);
    for (GlyphId base : bases) advanceMapping_.push_back(advanceMapping_[base]);
}

void MetricsVariationsTable::addGlyphs(uint16_t glyphCount, const std::vector<VariationDeltas>& advances,
                                       RegionList& regions) {
    mapOldGlyphs(glyphCount);
    // withItems puts its new data after the existing ones, so the old count is the new outer
    // index: with two data already there, the new glyphs get 0x00020000, 0x00020001 and so on.
    // This call also makes sure store_ is decoded before it is used below.
    uint32_t outer = uint32_t(store(regions).dataCount()) << 16;
    for (uint32_t inner = 0; inner < advances.size(); ++inner) advanceMapping_.push_back(outer | inner);
    newStore_ = store_->withItems(advances, regions);
}

// The decoded store holds ids handed out by the regions of the first call, so later calls must
// pass the same list.
const ItemVariationStore& MetricsVariationsTable::store(RegionList& regions) {
    if (!store_) {
        if (storeOffset_ == 0 || storeOffset_ >= bytes_->length())
            throw Exception("Item variation store beyond the table");
        store_.emplace(DataPointer(bytes_, storeOffset_), regions);
    }
    return *store_;
}

VariationDeltas MetricsVariationsTable::advanceDeltas(GlyphId glyph, RegionList& regions) {
    const ItemVariationStore& deltaSets = store(regions);
    if (advanceMapping_.empty()) return deltaSets.deltas(glyph);
    return deltaSets.deltas(advanceMapping_[std::min<size_t>(glyph, advanceMapping_.size() - 1)]);
}

}  // namespace OpenType
