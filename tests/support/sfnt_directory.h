#ifndef TESTS_SUPPORT_SFNT_DIRECTORY_H
#define TESTS_SUPPORT_SFNT_DIRECTORY_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Independent decoding of a written font file, to check the writer against.
struct TableRecord {
    std::string tag;
    uint32_t checksum;
    uint32_t offset;
    uint32_t length;
};

inline uint32_t bigEndian(const std::vector<uint8_t>& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | (at + i < bytes.size() ? bytes[at + i] : 0);
    return value;
}

inline std::vector<TableRecord> tableRecords(const std::vector<uint8_t>& file) {
    std::vector<TableRecord> records;
    uint32_t numTables = bigEndian(file, 4, 2);
    for (uint32_t i = 0; i < numTables; ++i) {
        size_t at = 12 + 16 * i;
        records.push_back({std::string(file.begin() + at, file.begin() + at + 4), bigEndian(file, at + 4, 4),
                           bigEndian(file, at + 8, 4), bigEndian(file, at + 12, 4)});
    }
    return records;
}

inline std::vector<uint8_t> tableBytes(const std::vector<uint8_t>& file, const TableRecord& record) {
    return std::vector<uint8_t>(file.begin() + record.offset, file.begin() + record.offset + record.length);
}

// Sum of the big-endian 32-bit words, the last one padded with zeros.
inline uint32_t wordSum(const std::vector<uint8_t>& bytes) {
    uint32_t sum = 0;
    for (size_t at = 0; at < bytes.size(); at += 4) sum += bigEndian(bytes, at, 4);
    return sum;
}

// A table's bytes with the checkSumAdjustment of 'head' zeroed: what the
// table holds apart from the whole-font checksum, and what its own checksum
// is taken over.
inline std::vector<uint8_t> tableContent(const std::vector<uint8_t>& file, const TableRecord& record) {
    std::vector<uint8_t> bytes = tableBytes(file, record);
    if (record.tag == "head" && bytes.size() >= 12) std::fill(bytes.begin() + 8, bytes.begin() + 12, 0);
    return bytes;
}

inline uint32_t expectedChecksum(const std::vector<uint8_t>& file, const TableRecord& record) {
    return wordSum(tableContent(file, record));
}

}  // namespace testing_support

#endif
