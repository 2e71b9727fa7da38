/*
 * Keeps one list of pixel widths per size and extends these lists when glyphs are added. Loading
 * steps through the records by the length the table states, while writing computes a padded length
 * of its own. All records hold the same number of widths, which writing relies on when it takes
 * the glyph count from the first one.
 */
#include "opentype/tables/hdmx_table.h"

#include <algorithm>

#include "opentype/glyf/glyph.h"
#include "opentype/tables/maxp_table.h"

namespace OpenType {

namespace {

constexpr uint32_t headerLength = 8;
// pixelSize and maxWidth.
constexpr uint32_t recordHeaderLength = 2;

// Rounds up to a multiple of 4: 5 glyphs need 7 bytes and get 8, and 6 glyphs need exactly 8.
uint32_t paddedRecordLength(size_t glyphCount) { return (recordHeaderLength + uint32_t(glyphCount) + 3) & ~3u; }

// advance font units at pixelSize pixels per em, halves rounded up.
uint8_t scaledWidth(uint16_t advance, uint8_t pixelSize, uint16_t unitsPerEm) {
    // Adding half the divisor before dividing rounds to nearest. An advance of 1000 at 12 pixels
    // and 2048 units per em gives (24000 + 2048) / 4096 = 6, for an exact 5.86. Results above 255
    // are capped to fit the byte.
    uint32_t width = (uint32_t(advance) * pixelSize * 2 + unitsPerEm) / (uint32_t(unitsPerEm) * 2);
    return static_cast<uint8_t>(std::min<uint32_t>(width, UINT8_MAX));
}

}  // namespace

HdmxTable::HdmxTable(FontFile* font, DataPointer data, const MaxpTable& maxp) : Table(font) {
    uint16_t version = data.readUInt16();
    if (version != 0) throw Exception("Unknown table version number " + util::shared_string(uint32_t(version), 16));
    uint16_t numRecords = data.readUInt16();
    uint32_t recordLength = data.readUInt32();
    uint16_t glyphCount = maxp.numGlyphs();
    // A longer record is fine, as the surplus is skipped; a shorter one would let the widths run
    // into the next record.
    if (recordLength < recordHeaderLength + glyphCount)
        throw Exception("Device record size " + util::shared_string(recordLength) + " too small for " +
                        util::shared_string(uint32_t(glyphCount)) + " glyphs");
    // Checked as a whole, so that stepping from record to record cannot wrap.
    if (uint64_t(recordLength) * numRecords > data.block()->length() - data.offset())
        throw Exception("Device records extend beyond the table");
    records_.resize(numRecords);
    for (DeviceRecord& record : records_) {
        DataPointer next = data + recordLength;
        record.pixelSize = data.readUInt8();
        record.maxWidth = data.readUInt8();
        BlockPtr widths = data.readBlock(glyphCount);
        record.widths.assign(widths->data(), widths->data() + widths->length());
        data = next;
    }
}

HdmxTable::~HdmxTable() = default;

BlockPtr HdmxTable::serialise() {
    size_t glyphCount = records_.empty() ? 0 : records_.front().widths.size();
    uint32_t recordLength = paddedRecordLength(glyphCount);
    auto block = util::make_counted<MemoryBlock>();
    block->reserve(headerLength + recordLength * uint32_t(records_.size()));
    DataWriter out(block);
    out.writeUInt16(0);
    out.writeUInt16(static_cast<uint16_t>(records_.size()));
    out.writeUInt32(recordLength);
    for (const DeviceRecord& record : records_) {
        out.writeUInt8(record.pixelSize);
        out.writeUInt8(record.maxWidth);
        out.writeBytes(record.widths.data(), uint32_t(record.widths.size()));
        // The header is 8 bytes, so aligning the position ends each record exactly recordLength
        // after its start.
        out.align(4);
    }
    return block;
}

Tag HdmxTable::tag() const { return Tag("hdmx"); }

void HdmxTable::addGlyphs(const GlyphList& glyphs, const std::vector<GlyphId>& bases, uint16_t unitsPerEm) {
    if (unitsPerEm == 0) throw Exception("Cannot scale widths to 0 units per em");
    for (DeviceRecord& record : records_) {
        size_t first = record.widths.size();
        for (size_t i = first; i < glyphs.size(); ++i) {
            // With 10 widths and 12 glyphs, glyph 10 uses bases[0] and glyph 11 bases[1]. bases
            // needs an entry for each new glyph, and a base must come before glyph i, because
            // widths is filled only that far.
            GlyphId base = bases[i - first];
            uint16_t advance = glyphs[i]->metric().advanceWidth;
            uint8_t width = advance == glyphs[base]->metric().advanceWidth
                                ? record.widths[base]
                                : scaledWidth(advance, record.pixelSize, unitsPerEm);
            record.widths.push_back(width);
            record.maxWidth = std::max(record.maxWidth, width);
        }
    }
}

}  // namespace OpenType
