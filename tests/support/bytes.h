/*
 * Builds font fixture bytes in memory and turns them into the blocks and pointers that the
 * OpenType reader takes. Multi-byte integers all pass through u16 and u8, so byte order is settled
 * in one place, and the writers return the builder itself so that calls chain.
 */
#ifndef TESTS_SUPPORT_BYTES_H
#define TESTS_SUPPORT_BYTES_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "opentype/core/memory_block.h"

namespace testing_support {

// Builds big-endian fixture bytes so that a test shows exactly the bytes that
// matter: Bytes().u16(1).u16(0x41).i16(-3).
class Bytes {
public:
    Bytes() = default;
    Bytes(std::initializer_list<uint8_t> bytes) : data_(bytes) {}

    // Keeps only the low 8 bits, which u16 relies on: u16(0x1234) pushes 0x12, then 0x34, and bits
    // above the sixteenth are dropped.
    Bytes& u8(uint32_t value) {
        data_.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    Bytes& u16(uint32_t value) { return u8(value >> 8).u8(value); }
    Bytes& i16(int32_t value) { return u16(static_cast<uint16_t>(value)); }
    Bytes& u32(uint32_t value) { return u16(value >> 16).u16(value); }
    Bytes& i32(int32_t value) { return u32(static_cast<uint32_t>(value)); }
    Bytes& u64(uint64_t value) { return u32(static_cast<uint32_t>(value >> 32)).u32(static_cast<uint32_t>(value)); }
    // Reads exactly four characters, so a shorter tag must be padded with spaces by the caller.
    Bytes& tag(const char* text) {
        for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(text[i]));
        return *this;
    }
    Bytes& text(const std::string& text) {
        data_.insert(data_.end(), text.begin(), text.end());
        return *this;
    }
    Bytes& append(const Bytes& other) {
        data_.insert(data_.end(), other.data_.begin(), other.data_.end());
        return *this;
    }
    Bytes& zeros(size_t count) {
        data_.insert(data_.end(), count, 0);
        return *this;
    }
    // Overwrites a big-endian 16-bit value, for offsets known only later.
    Bytes& patch16(size_t position, uint32_t value) {
        // Both bytes must exist already, since indexing does not grow the vector; an earlier
        // u16(0) at this position reserves them.
        data_[position] = static_cast<uint8_t>(value >> 8);
        data_[position + 1] = static_cast<uint8_t>(value);
        return *this;
    }

    size_t size() const { return data_.size(); }
    const std::vector<uint8_t>& data() const { return data_; }
    OpenType::BlockPtr block() const {
        return util::make_counted<OpenType::MemoryBlock>(data_.data(), static_cast<uint32_t>(data_.size()));
    }
    OpenType::DataPointer pointer() const { return OpenType::DataPointer(block()); }

private:
    std::vector<uint8_t> data_;
};

inline std::vector<uint8_t> blockBytes(const OpenType::BlockPtr& block) {
    return std::vector<uint8_t>(block->data(), block->data() + block->length());
}

}  // namespace testing_support

#endif
