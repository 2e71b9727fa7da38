#ifndef OPENTYPE_CORE_MEMORY_BLOCK_H
#define OPENTYPE_CORE_MEMORY_BLOCK_H

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "opentype/core/tag.h"
#include "util/counted_ptr.h"
#include "util/shared_string.h"

namespace OpenType {

class ProgressTask;

class MemoryBlock;
using BlockPtr = util::counted_ptr<MemoryBlock>;

// A growable run of bytes: one table as read, or one table being built.
// A block may view bytes that another block holds (a table in the bytes of
// its file): it keeps that block alive and copies the bytes only once it has
// to grow.
class MemoryBlock {
public:
    explicit MemoryBlock(uint32_t length = 0);
    MemoryBlock(const void* bytes, uint32_t length);
    // Reads length bytes; a stream failure becomes "Error reading file".
    MemoryBlock(std::istream& stream, uint32_t length, ProgressTask* progress = nullptr);
    // The length bytes of whole from offset, which must lie within it; whole
    // must not grow while it is viewed.
    MemoryBlock(const BlockPtr& whole, uint32_t offset, uint32_t length);
    virtual ~MemoryBlock();
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;

    // Inline: writing a table calls these for every value it appends.
    void reserve(uint32_t capacity) {
        if (capacity > capacity_) reallocate(capacity);
    }
    // Room for exactly capacity bytes, without rounding up to the next
    // doubling: for a block whose final size is about known.
    void reserveExactly(uint32_t capacity);
    void resize(uint32_t length) {
        reserve(length);
        length_ = length;
    }
    // Sum of the big-endian 32-bit words, as if padded with zeros to 4 bytes.
    uint32_t checksum() const;

    uint8_t* data() noexcept { return data_; }
    const uint8_t* data() const noexcept { return data_; }
    uint32_t length() const noexcept { return length_; }
    uint32_t capacity() const noexcept { return capacity_; }

protected:
    struct HeldByDerived {};
    // Bytes that a derived class holds and releases itself.
    MemoryBlock(uint8_t* bytes, uint32_t length, HeldByDerived) : data_(bytes), capacity_(length), length_(length) {}

private:
    // Doubles the capacity until it holds at least capacity bytes.
    void reallocate(uint32_t capacity);
    void moveTo(uint32_t capacity);

    uint8_t* data_ = nullptr;
    // Null while the bytes are another's.
    std::unique_ptr<uint8_t[]> owned_;
    // The block whose bytes this one views, until it grows.
    BlockPtr viewed_;
    uint32_t capacity_ = 0;
    uint32_t length_ = 0;
};

// A reading cursor into a block; every read is checked against its length.
class DataPointer {
public:
    DataPointer() = default;
    explicit DataPointer(const BlockPtr& block, uint32_t offset = 0) : block_(block), offset_(offset) {}
    virtual ~DataPointer() = default;
    DataPointer(const DataPointer&) = default;
    DataPointer& operator=(const DataPointer&) = default;

    void rebind(const BlockPtr& block) {
        block_ = block;
        offset_ = 0;
    }

    DataPointer operator+(uint32_t n) const { return DataPointer(block_, offset_ + n); }
    DataPointer operator-(uint32_t n) const { return DataPointer(block_, offset_ - n); }
    int32_t operator-(const DataPointer& other) const { return static_cast<int32_t>(offset_ - other.offset_); }
    DataPointer& operator+=(uint32_t n) {
        offset_ += n;
        return *this;
    }
    void advance(uint32_t n) { offset_ += n; }
    bool atEnd() const { return offset_ == block_->length(); }

    uint32_t offset() const noexcept { return offset_; }
    const BlockPtr& block() const noexcept { return block_; }

    uint8_t readUInt8() { return *take(1); }
    int8_t readInt8() { return static_cast<int8_t>(readUInt8()); }
    uint16_t readUInt16() {
        const uint8_t* p = take(2);
        return static_cast<uint16_t>(p[0] << 8 | p[1]);
    }
    int16_t readInt16() { return static_cast<int16_t>(readUInt16()); }
    uint32_t readUInt32() {
        const uint8_t* p = take(4);
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    }
    int32_t readInt32() { return static_cast<int32_t>(readUInt32()); }
    uint64_t readUInt64() {
        const uint8_t* p = take(8);
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value = value << 8 | p[i];
        return value;
    }
    int64_t readInt64() { return static_cast<int64_t>(readUInt64()); }
    Tag readTag() {
        const uint8_t* p = take(4);
        return Tag(p[0], p[1], p[2], p[3]);
    }
    // The next count bytes, valid while the block is neither grown nor freed.
    const uint8_t* readBytes(uint32_t count) { return take(count); }
    util::shared_string readString(uint32_t count);
    BlockPtr readBlock(uint32_t count);

protected:
    // Checks that count bytes can be read here and moves past them. An offset
    // near 2^32 must not wrap around into the block.
    const uint8_t* take(uint32_t count) {
        if (block_->length() < offset_ + count || offset_ + count < offset_) boundsError(count);
        const uint8_t* position = block_->data() + offset_;
        offset_ += count;
        return position;
    }
    [[noreturn]] void boundsError(uint32_t count) const;

    BlockPtr block_;
    uint32_t offset_ = 0;
};

// A writing cursor; writes grow the block as needed.
class DataWriter : public DataPointer {
public:
    explicit DataWriter(const BlockPtr& block) : DataPointer(block) {}
    explicit DataWriter(const DataPointer& pointer) : DataPointer(pointer) {}

    void writeUInt8(uint8_t value) { *make(1) = value; }
    void writeInt8(int8_t value) { writeUInt8(static_cast<uint8_t>(value)); }
    void writeUInt16(uint16_t value) {
        uint8_t* p = make(2);
        p[0] = static_cast<uint8_t>(value >> 8);
        p[1] = static_cast<uint8_t>(value);
    }
    void writeInt16(int16_t value) { writeUInt16(static_cast<uint16_t>(value)); }
    void writeUInt32(uint32_t value) {
        uint8_t* p = make(4);
        p[0] = static_cast<uint8_t>(value >> 24);
        p[1] = static_cast<uint8_t>(value >> 16);
        p[2] = static_cast<uint8_t>(value >> 8);
        p[3] = static_cast<uint8_t>(value);
    }
    void writeInt32(int32_t value) { writeUInt32(static_cast<uint32_t>(value)); }
    void writeUInt64(uint64_t value) {
        writeUInt32(static_cast<uint32_t>(value >> 32));
        writeUInt32(static_cast<uint32_t>(value));
    }
    void writeInt64(int64_t value) { writeUInt64(static_cast<uint64_t>(value)); }
    void writeTag(const Tag& tag);
    void writeString(const util::shared_string& string);
    void writeBlock(const BlockPtr& block);
    void writeBytes(const void* bytes, uint32_t count);
    // Zero-fills up to the next multiple of alignment.
    void align(uint32_t alignment);

private:
    // Room for count bytes at the offset; moves past them.
    uint8_t* make(uint32_t count) {
        uint32_t end = offset_ + count;
        if (block_->length() < end) grow(end);
        uint8_t* position = block_->data() + offset_;
        offset_ = end;
        return position;
    }
    void grow(uint32_t length) {
        uint32_t old = block_->length();
        block_->resize(length);
        if (offset_ > old) zeroSkipped(old);
    }
    // Bytes skipped by a write beyond the end are zeroed, not left undefined.
    void zeroSkipped(uint32_t oldLength);
};

}  // namespace OpenType

#endif
