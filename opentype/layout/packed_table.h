#ifndef OPENTYPE_LAYOUT_PACKED_TABLE_H
#define OPENTYPE_LAYOUT_PACKED_TABLE_H

#include <cstdint>
#include <map>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/tag.h"

namespace OpenType {

// A table built from blocks that point at one another with offsets counted
// from the start of the block that holds them. Blocks go into numbered
// sections laid out one after the other; within a section a block added with
// the bytes and links of one added before is that block, so that structures
// shared in the input stay shared. Since a block is added after the blocks
// it points at, a section lays its blocks out in the reverse order of adding:
// every offset then points forward, as offsets must.
class PackedTable {
public:
    using Id = uint32_t;

    struct Link {
        uint32_t at;
        uint8_t width;  // 2 or 4
        Id target;
        // Where in the target the offset points: a structure inside kept bytes.
        uint32_t into;
        bool operator<(const Link& other) const;
    };

    // One block being built: fields and the offsets in them.
    class Builder {
    public:
        Builder& u16(uint32_t value);
        Builder& u32(uint32_t value);
        Builder& tag(const Tag& tag);
        Builder& offset16(Id target, uint32_t into = 0) { return offset(target, into, 2); }
        Builder& offset32(Id target, uint32_t into = 0) { return offset(target, into, 4); }
        // A null offset.
        Builder& none16() { return u16(0); }
        Builder& bytes(const uint8_t* bytes, uint32_t count);

    private:
        friend class PackedTable;
        Builder& offset(Id target, uint32_t into, uint8_t width);
        std::vector<uint8_t> bytes_;
        std::vector<Link> links_;
    };

    Id add(uint8_t section, Builder&& block);
    // Bytes placed whole, at a position of the same remainder modulo 4 as
    // `alignedLike`, so that the structures they hold keep their alignment.
    Id addKept(uint8_t section, const BlockPtr& bytes, uint32_t alignedLike);

    // The links, as (block, link index), whose offsets do not fit their width.
    std::vector<std::pair<Id, size_t>> overflows() const;
    BlockPtr write() const;

private:
    struct Block {
        uint8_t section;
        std::vector<uint8_t> bytes;
        std::vector<Link> links;
        BlockPtr kept;
        uint32_t alignedLike = 0;
        uint32_t length() const { return kept ? kept->length() : static_cast<uint32_t>(bytes.size()); }
    };
    struct Key {
        uint8_t section;
        std::vector<uint8_t> bytes;
        std::vector<Link> links;
        bool operator<(const Key& other) const;
    };

    // Each block's position, and the table's length.
    std::vector<uint32_t> positions(uint32_t& length) const;
    uint64_t linkValue(const std::vector<uint32_t>& at, Id from, const Link& link) const;

    std::vector<Block> blocks_;
    std::map<Key, Id> shared_;
};

}  // namespace OpenType

#endif
