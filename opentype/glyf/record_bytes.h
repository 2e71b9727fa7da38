#ifndef OPENTYPE_GLYF_RECORD_BYTES_H
#define OPENTYPE_GLYF_RECORD_BYTES_H

#include <cstddef>
#include <cstdint>

#include "opentype/core/memory_block.h"

namespace OpenType {

// A short record put together in place and handed to a writer in one piece:
// the writer checks and grows its block at every write, and a font's glyphs
// are many short records. The capacity is the longest record of its kind.
template <size_t capacity>
class RecordBytes {
public:
    void put8(uint8_t value) { bytes_[length_++] = value; }
    void put16(uint16_t value) {
        put8(static_cast<uint8_t>(value >> 8));
        put8(static_cast<uint8_t>(value));
    }
    void writeTo(DataWriter& writer) const { writer.writeBytes(bytes_, length_); }

private:
    uint8_t bytes_[capacity];
    uint32_t length_ = 0;
};

}  // namespace OpenType

#endif
