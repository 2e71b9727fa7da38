#include "opentype/file/file_output.h"

#include <algorithm>
#include <iterator>

namespace OpenType {

namespace {

// The table order recommended for fonts with TrueType outlines.
int writeRank(const Tag& tag) {
    static const Tag order[] = {"head", "hhea", "maxp", "OS/2", "hmtx", "LTSH", "VDMX", "hdmx", "cmap", "fpgm",
                                "prep", "cvt ", "loca", "glyf", "kern", "name", "post", "gasp", "PCLT", "DSIG"};
    for (int rank = 0; rank < static_cast<int>(std::size(order)); ++rank)
        if (order[rank] == tag) return rank;
    return 100;
}

uint32_t roundUp4(uint32_t value) { return (value + 3) & ~3u; }

struct WriteEntry {
    Tag tag;
    BlockPtr block;
    uint32_t directoryPosition;
    uint32_t checksum;
};

constexpr uint32_t adjustmentOffset = 8;

// 'head' holds the checkSumAdjustment, which its own checksum counts as zero.
// A 'head' too short to hold it gets no adjustment rather than a longer block.
bool holdsAdjustment(const Tag& tag, const BlockPtr& block) {
    return tag == Tag("head") && block->length() >= adjustmentOffset + 4;
}

// A copy, so that writing never changes the bytes a table hands out.
BlockPtr withAdjustment(const BlockPtr& head, uint32_t adjustment) {
    auto copy = util::make_counted<MemoryBlock>(head->data(), head->length());
    DataWriter(DataPointer(copy, adjustmentOffset)).writeUInt32(adjustment);
    return copy;
}

// The offset table: searchRange is 16 times the largest power of two not
// above numTables, entrySelector that power's exponent.
BlockPtr offsetTable(uint32_t sfntVersion, uint16_t numTables) {
    auto block = util::make_counted<MemoryBlock>();
    DataWriter header(block);
    header.writeUInt32(sfntVersion);
    header.writeUInt16(numTables);
    uint32_t power = 1, doublings = 0;
    while (power <= numTables) {
        power *= 2;
        ++doublings;
    }
    uint16_t searchRange = static_cast<uint16_t>(power / 2 * 16);
    header.writeUInt16(searchRange);
    header.writeUInt16(static_cast<uint16_t>(doublings - 1));
    header.writeUInt16(static_cast<uint16_t>(numTables * 16 - searchRange));
    return block;
}

// The block's bytes, then the zeros that pad it to 4 bytes; the bytes are
// only read.
void appendPadded(std::vector<iovec>& pieces, const MemoryBlock& block) {
    static const char zeros[3] = {};
    if (block.length() != 0) pieces.push_back({const_cast<uint8_t*>(block.data()), block.length()});
    if (uint32_t padding = roundUp4(block.length()) - block.length())
        pieces.push_back({const_cast<char*>(zeros), padding});
}

bool beforeInWriteOrder(const WriteEntry& a, const WriteEntry& b) {
    int rankA = writeRank(a.tag), rankB = writeRank(b.tag);
    return rankA != rankB ? rankA < rankB : a.tag < b.tag;
}

// Fills the directory records with the offsets of the data laid out in the
// order of the entries; returns the entry that takes the adjustment, if any.
WriteEntry* fillDirectory(const BlockPtr& header, std::vector<WriteEntry>& entries) {
    uint32_t offset = 12 + 16 * static_cast<uint32_t>(entries.size());
    WriteEntry* head = nullptr;
    for (WriteEntry& entry : entries) {
        DataWriter record(DataPointer(header, entry.directoryPosition));
        record.writeTag(entry.tag);
        record.writeUInt32(entry.checksum);
        record.writeUInt32(offset);
        record.writeUInt32(entry.block->length());
        offset += roundUp4(entry.block->length());
        if (holdsAdjustment(entry.tag, entry.block)) head = &entry;
    }
    return head;
}

}  // namespace

void writeFontFile(AtomicOutput& output, uint32_t sfntVersion, const std::vector<TableBytes>& tables) {
    std::vector<WriteEntry> entries;
    entries.reserve(tables.size());
    uint32_t sum = 0;
    for (size_t i = 0; i < tables.size(); ++i) {
        BlockPtr block = tables[i].bytes;
        if (holdsAdjustment(tables[i].tag, block)) block = withAdjustment(block, 0);
        uint32_t checksum = block->checksum();
        sum += checksum;
        entries.push_back({tables[i].tag, block, static_cast<uint32_t>(12 + 16 * i), checksum});
    }
    std::stable_sort(entries.begin(), entries.end(), beforeInWriteOrder);

    BlockPtr header = offsetTable(sfntVersion, static_cast<uint16_t>(entries.size()));
    if (WriteEntry* head = fillDirectory(header, entries)) {
        sum += header->checksum();
        head->block = withAdjustment(head->block, 0xB1B0AFBA - sum);
    }

    std::vector<iovec> pieces;
    pieces.reserve(2 * entries.size() + 1);
    appendPadded(pieces, *header);
    for (const WriteEntry& entry : entries) appendPadded(pieces, *entry.block);
    output.write(pieces);
    output.commit();
}

}  // namespace OpenType
