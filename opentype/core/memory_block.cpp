#include "opentype/core/memory_block.h"

#include <cstring>
#include <istream>

#include "opentype/core/exception.h"
#include "opentype/core/progress.h"

namespace OpenType {

namespace {

uint32_t roundUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// Eight bytes from any address as one big-endian number.
uint64_t bigEndian64(const uint8_t* bytes) {
    uint64_t value;
    std::memcpy(&value, bytes, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    value = __builtin_bswap64(value);
#endif
    return value;
}

// The length rounded up to 8, unless that no longer fits in 32 bits.
uint32_t initialCapacity(uint32_t length) { return length > UINT32_MAX - 7 ? length : roundUp(length, 8); }

}  // namespace

MemoryBlock::MemoryBlock(uint32_t length) : capacity_(initialCapacity(length)), length_(length) {
    if (capacity_ != 0) {
        owned_.reset(new uint8_t[capacity_]);
        data_ = owned_.get();
    }
}

MemoryBlock::MemoryBlock(const void* bytes, uint32_t length) : MemoryBlock(length) {
    if (length != 0) std::memcpy(data_, bytes, length);
}

MemoryBlock::MemoryBlock(std::istream& stream, uint32_t length, ProgressTask* progress) : MemoryBlock(length) {
    try {
        stream.read(reinterpret_cast<char*>(data_), length);
        if (static_cast<uint32_t>(stream.gcount()) != length) throw Exception("Error reading file");
    } catch (const std::ios_base::failure&) {
        throw Exception("Error reading file");
    }
    if (progress != nullptr) progress->advance(length);
}

MemoryBlock::MemoryBlock(const BlockPtr& whole, uint32_t offset, uint32_t length)
    : data_(whole->data() + offset), viewed_(whole), capacity_(length), length_(length) {}

MemoryBlock::~MemoryBlock() = default;

void MemoryBlock::reallocate(uint32_t capacity) {
    uint64_t grown = capacity_ < 8 ? 8 : capacity_;
    while (grown < capacity) grown *= 2;
    // A 32-bit length caps the buffer; the last doubling may overshoot it.
    moveTo(grown > UINT32_MAX ? capacity : static_cast<uint32_t>(grown));
}

void MemoryBlock::reserveExactly(uint32_t capacity) {
    if (capacity > capacity_) moveTo(capacity);
}

void MemoryBlock::moveTo(uint32_t capacity) {
    std::unique_ptr<uint8_t[]> data(new uint8_t[capacity]);
    if (length_ != 0) std::memcpy(data.get(), data_, length_);
    owned_ = std::move(data);
    data_ = owned_.get();
    viewed_.reset();
    capacity_ = capacity;
}

// Eight bytes a step: the two words of each step are summed apart, each
// in 64 bits, so that no carry crosses from one word into the other. The
// bytes past the length are never read: a block viewing a file has none.
uint32_t MemoryBlock::checksum() const {
    const uint8_t* p = data_;
    uint64_t high = 0, low = 0;
    uint32_t i = 0;
    for (; length_ - i >= 8; i += 8) {
        uint64_t words = bigEndian64(p + i);
        high += words >> 32;
        low += words & 0xFFFFFFFF;
    }
    auto sum = static_cast<uint32_t>(high + low);
    for (; i < length_; ++i) sum += uint32_t(p[i]) << (24 - 8 * (i % 4));
    return sum;
}

void DataPointer::boundsError(uint32_t count) const {
    throw Exception("Bounds checking error while reading " + util::shared_string(count) + " byte" +
                    (count == 1 ? "" : "s") + " from position " + util::shared_string(offset_));
}

util::shared_string DataPointer::readString(uint32_t count) {
    const uint8_t* p = take(count);
    return util::shared_string(reinterpret_cast<const char*>(p), count);
}

BlockPtr DataPointer::readBlock(uint32_t count) {
    const uint8_t* p = take(count);
    return util::make_counted<MemoryBlock>(p, count);
}

void DataWriter::zeroSkipped(uint32_t oldLength) { std::memset(block_->data() + oldLength, 0, offset_ - oldLength); }

void DataWriter::writeTag(const Tag& tag) { writeBytes(tag.bytes(), 4); }

void DataWriter::writeString(const util::shared_string& string) { writeBytes(string.begin(), string.length()); }

void DataWriter::writeBlock(const BlockPtr& block) {
    if (block.get() == block_.get()) {
        // Growing this block would move the bytes being copied.
        MemoryBlock copy(block->data(), block->length());
        writeBytes(copy.data(), copy.length());
    } else {
        writeBytes(block->data(), block->length());
    }
}

void DataWriter::writeBytes(const void* bytes, uint32_t count) {
    if (count == 0) return;
    std::memmove(make(count), bytes, count);
}

void DataWriter::align(uint32_t alignment) {
    uint32_t aligned = roundUp(offset_, alignment);
    if (aligned == offset_) return;
    if (block_->length() < aligned) grow(aligned);
    std::memset(block_->data() + offset_, 0, aligned - offset_);
    offset_ = aligned;
}

}  // namespace OpenType
