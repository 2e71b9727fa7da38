/*
 * Builds a binary table from blocks and fills in the offsets between them once their positions are
 * known. A Builder collects bytes, with zeros where offsets belong, and a link for each offset;
 * add stores the block or finds an equal one, and returns its index as the id. overflows and write
 * each compute the layout anew through positions, and linkValue turns a link into a distance.
 * Targets have to be added first, because a link names its target by id.
 */
#include "opentype/layout/packed_table.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "opentype/core/exception.h"

namespace OpenType {

bool PackedTable::Link::operator<(const Link& other) const {
    return std::tie(at, width, target, into) < std::tie(other.at, other.width, other.target, other.into);
}

// Links count in the comparison because the offset bytes are still zero: blocks pointing at
// different targets can have the same bytes.
bool PackedTable::Key::operator<(const Key& other) const {
    return std::tie(section, bytes, links) < std::tie(other.section, other.bytes, other.links);
}

// Big-endian; bits above the low 16 are dropped, so 0x12345 is stored as 23 45.
PackedTable::Builder& PackedTable::Builder::u16(uint32_t value) {
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
    bytes_.push_back(static_cast<uint8_t>(value));
    return *this;
}

PackedTable::Builder& PackedTable::Builder::u32(uint32_t value) { return u16(value >> 16).u16(value & 0xFFFF); }

PackedTable::Builder& PackedTable::Builder::tag(const Tag& tag) { return bytes(tag.bytes(), 4); }

PackedTable::Builder& PackedTable::Builder::bytes(const uint8_t* bytes, uint32_t count) {
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    return *this;
}

PackedTable::Builder& PackedTable::Builder::offset(Id target, uint32_t into, uint8_t width) {
    // The link takes the size before the placeholder is added, which is where the offset starts.
    links_.push_back({static_cast<uint32_t>(bytes_.size()), width, target, into});
    bytes_.insert(bytes_.end(), width, 0);
    return *this;
}

PackedTable::Id PackedTable::add(uint8_t section, Builder&& block) {
    Key key{section, std::move(block.bytes_), std::move(block.links_)};
    auto found = shared_.find(key);
    if (found != shared_.end()) return found->second;
    Id id = static_cast<Id>(blocks_.size());
    blocks_.push_back({section, key.bytes, key.links, BlockPtr()});
    shared_.emplace(std::move(key), id);
    return id;
}

// Kept blocks bypass shared_: adding the same bytes twice gives two blocks.
PackedTable::Id PackedTable::addKept(uint8_t section, const BlockPtr& bytes, uint32_t alignedLike) {
    blocks_.push_back({section, {}, {}, bytes, alignedLike});
    return static_cast<Id>(blocks_.size() - 1);
}

std::vector<uint32_t> PackedTable::positions(uint32_t& length) const {
    std::vector<uint32_t> at(blocks_.size());
    uint64_t position = 0;
    uint8_t lastSection = 0;
    for (const Block& block : blocks_) lastSection = std::max(lastSection, block.section);
    for (uint32_t section = 0; section <= lastSection; ++section) {
        for (size_t i = blocks_.size(); i-- > 0;) {
            const Block& block = blocks_[i];
            if (block.section != section) continue;
            // Every structure starts at an even offset; kept bytes keep their
            // place modulo 4.
            position += block.kept ? (block.alignedLike - position) & 3 : position & 1;
            // For kept bytes with alignedLike 6 at position 9, the padding is (6 - 9) & 3 = 1, and
            // 10 has the same remainder 2 as 6.
            at[i] = static_cast<uint32_t>(position);
            position += block.length();
            // position only grows, so a start already cut short by the cast above also ends here.
            if (position > UINT32_MAX) throw Exception("Table would be longer than 4 GB");
        }
    }
    length = static_cast<uint32_t>(position);
    return at;
}

uint64_t PackedTable::linkValue(const std::vector<uint32_t>& at, Id from, const Link& link) const {
    int64_t value = int64_t(at[link.target]) + link.into - at[from];
    // A target placed before its source gives the largest value, which is over the limit of a
    // 2-byte and a 4-byte link alike, so overflows reports it.
    return value < 0 ? UINT64_MAX : static_cast<uint64_t>(value);
}

std::vector<std::pair<PackedTable::Id, size_t>> PackedTable::overflows() const {
    uint32_t length = 0;
    std::vector<uint32_t> at = positions(length);
    std::vector<std::pair<Id, size_t>> found;
    for (Id id = 0; id < blocks_.size(); ++id) {
        const std::vector<Link>& links = blocks_[id].links;
        for (size_t i = 0; i < links.size(); ++i) {
            uint64_t limit = links[i].width == 2 ? 0xFFFF : UINT32_MAX;
            if (linkValue(at, id, links[i]) > limit) found.emplace_back(id, i);
        }
    }
    return found;
}

BlockPtr PackedTable::write() const {
    uint32_t length = 0;
    std::vector<uint32_t> at = positions(length);
    auto table = util::make_counted<MemoryBlock>(length);
    std::memset(table->data(), 0, length);
    for (Id id = 0; id < blocks_.size(); ++id) {
        const Block& block = blocks_[id];
        uint8_t* start = table->data() + at[id];
        // An empty kept block may have no bytes to point at.
        if (block.kept && block.kept->length() != 0) std::memcpy(start, block.kept->data(), block.kept->length());
        if (!block.bytes.empty()) std::memcpy(start, block.bytes.data(), block.bytes.size());
        // Links come after the bytes, whose zeros they replace, high byte first. Each value has to
        // fit its width, as overflows tells, or its high bytes are lost.
        for (const Link& link : block.links) {
            uint64_t value = linkValue(at, id, link);
            for (uint8_t byte = 0; byte < link.width; ++byte)
                start[link.at + byte] = static_cast<uint8_t>(value >> (8 * (link.width - 1 - byte)));
        }
    }
    return table;
}

}  // namespace OpenType
