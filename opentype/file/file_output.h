#ifndef OPENTYPE_FILE_FILE_OUTPUT_H
#define OPENTYPE_FILE_FILE_OUTPUT_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/tag.h"
#include "opentype/file/atomic_output.h"

namespace OpenType {

// The bytes one table goes into the file with.
struct TableBytes {
    Tag tag;
    BlockPtr bytes;
};

// Writes the tables, given sorted by tag, as the whole file: the directory in
// tag order with each table's checksum, the data in the order recommended for
// TrueType outlines, and the checkSumAdjustment of 'head'. The tables' bytes
// are only read.
void writeFontFile(AtomicOutput& output, uint32_t sfntVersion, const std::vector<TableBytes>& tables);

}  // namespace OpenType

#endif
