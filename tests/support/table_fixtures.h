#ifndef TESTS_SUPPORT_TABLE_FIXTURES_H
#define TESTS_SUPPORT_TABLE_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

#include "opentype/core/exception.h"
#include "opentype/tables/maxp_table.h"
#include "support/bytes.h"

namespace testing_support {

// The message of the OpenType::Exception that action throws, or "" when it
// throws none.
template <class Action>
std::string thrownMessage(Action action) {
    try {
        action();
    } catch (const OpenType::Exception& exception) {
        const util::shared_string& message = exception.messages().front();
        return std::string(message.begin(), message.end());
    }
    return "";
}

// The first count bytes of bytes: a table cut short.
inline Bytes prefix(const Bytes& bytes, size_t count) {
    Bytes result;
    for (size_t i = 0; i < count; ++i) result.u8(bytes.data()[i]);
    return result;
}

// The fields of a 'head' fixture that its decoder checks; the others have
// distinct values so that a misplaced field shows.
struct HeadFields {
    uint32_t version = 0x00010000;
    uint32_t magicNumber = 0x5F0F3CF5;
    int16_t fontDirectionHint = 2;
    int16_t indexToLocFormat = 0;
    int16_t glyphDataFormat = 0;
};

inline Bytes headBytes(const HeadFields& fields = {}) {
    return Bytes()
        .u32(fields.version)
        .u32(0x00023000)  // fontRevision
        .u32(0xDEADBEEF)  // checkSumAdjustment
        .u32(fields.magicNumber)
        .u16(0x000B)              // flags
        .u16(2048)                // unitsPerEm
        .u64(0x00000000D1234567)  // created
        .u64(0x00000000D7654321)  // modified
        .i16(-100)                // xMin, yMin, xMax, yMax
        .i16(-200)
        .i16(1000)
        .i16(900)
        .u16(1)  // macStyle
        .u16(9)  // lowestRecPPEM
        .i16(fields.fontDirectionHint)
        .i16(fields.indexToLocFormat)
        .i16(fields.glyphDataFormat);
}

// Version 1.0 with numGlyphs and then the values 2 to 14.
inline Bytes maxpBytes(uint16_t numGlyphs) {
    Bytes bytes;
    bytes.u32(0x00010000).u16(numGlyphs);
    for (uint16_t value = 2; value <= 14; ++value) bytes.u16(value);
    return bytes;
}

// A table whose length follows the glyph count, decoded on its own for a
// font of numGlyphs glyphs.
template <class Table>
Table decodeForGlyphs(const Bytes& bytes, uint16_t numGlyphs) {
    return Table(nullptr, bytes.pointer(), OpenType::MaxpTable(nullptr, maxpBytes(numGlyphs).pointer()));
}

struct HheaFields {
    uint32_t version = 0x00010000;
    uint16_t reserved = 0;
    int16_t metricDataFormat = 0;
    uint16_t numberOfHMetrics = 1;
};

inline Bytes hheaBytes(const HheaFields& fields = {}) {
    Bytes bytes;
    bytes.u32(fields.version).i16(1900).i16(-500).i16(67);  // ascender, descender, lineGap
    bytes.u16(2100).i16(-40).i16(-30).i16(2000);            // advanceWidthMax, minLsb, minRsb, xMaxExtent
    bytes.i16(1).i16(0).i16(3);                             // caret slope rise, run, offset
    for (int i = 0; i < 4; ++i) bytes.u16(fields.reserved);
    return bytes.i16(fields.metricDataFormat).u16(fields.numberOfHMetrics);
}

// A 'post' table with isFixedPitch as given: version 2.0 naming the glyphs,
// each name an own string, or version 3.0 without names.
inline Bytes postBytes(const std::vector<std::string>& names, uint32_t isFixedPitch = 0,
                       uint32_t version = 0x00020000) {
    Bytes bytes;
    bytes.u32(version).u32(0).i16(-100).i16(50).u32(isFixedPitch).u32(0).u32(0).u32(0).u32(0);
    if (version != 0x00020000) return bytes;
    bytes.u16(names.size());
    for (size_t i = 0; i < names.size(); ++i) bytes.u16(258 + i);
    for (const std::string& name : names) bytes.u8(name.size()).text(name);
    return bytes;
}

// An 'OS/2' table of the version with the 96 bytes of version 3, every byte
// different from its neighbours so that a field read or written at the wrong
// place shows. Versions 0 and 1 use the first 78 and 86 bytes.
inline Bytes os2Bytes(uint16_t version) {
    Bytes bytes = Bytes().u16(version);
    for (uint32_t i = 2; i < 96; ++i) bytes.u8(i * 7 + 1);
    return bytes;
}

}  // namespace testing_support

#endif
