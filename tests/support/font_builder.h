#ifndef TESTS_SUPPORT_FONT_BUILDER_H
#define TESTS_SUPPORT_FONT_BUILDER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace testing_support {

// Lays out an sfnt file from tables given as bytes: directory in tag order,
// data in the same order, each table padded to 4 bytes. Checksums are left 0
// since the reader never checks them.
class FontBuilder {
public:
    FontBuilder& table(const std::string& tag, const Bytes& bytes) {
        tables_[tag] = bytes;
        return *this;
    }
    FontBuilder& without(const std::string& tag) {
        tables_.erase(tag);
        return *this;
    }

    // Lays the table data out in reverse tag order, the directory staying in
    // tag order.
    FontBuilder& dataInReverseOrder() {
        dataReversed_ = true;
        return *this;
    }

    Bytes build(uint32_t sfntVersion = 0x00010000) const;
    // Writes the file into a fresh temporary directory and returns its path.
    std::string write(const std::string& name = "font.ttf", uint32_t sfntVersion = 0x00010000) const;

private:
    std::map<std::string, Bytes> tables_;
    bool dataReversed_ = false;
};

// Code point to glyph index.
using CodeMap = std::map<uint32_t, uint16_t>;

// One 'cmap' subtable with the keys of its encoding record (language 0).
struct CmapSubtableBytes {
    uint16_t platform;
    uint16_t encoding;
    Bytes bytes;
};

// A format 4 subtable with one segment per mapping (codes up to 0xFFFF).
Bytes format4Subtable(const CodeMap& mappings);
// A format 12 subtable with one group per mapping.
Bytes format12Subtable(const CodeMap& mappings);
// A 'cmap' table; the subtables must be given in key order.
Bytes cmapTable(const std::vector<CmapSubtableBytes>& subtables);

// A simple glyph of 29 bytes: one contour of three on-curve points (10, 0),
// (110 + size, 0), (60, 200 + size), no instructions, no padding.
Bytes triangleGlyph(uint16_t size);

// 'glyf' holding the given glyph data back to back (empty data is an empty
// glyph) and a long-format 'loca' that points into it.
struct GlyphTables {
    Bytes glyf;
    Bytes loca;
};
GlyphTables glyphTables(const std::vector<Bytes>& glyphs);

// The glyph data of minimalFont: glyph 0 empty, glyph i triangleGlyph(i)
// padded to 32 bytes.
std::vector<Bytes> minimalGlyphs(uint16_t glyphCount);

// A small valid TrueType font with 'head' (long offsets), 'hhea', 'maxp',
// 'loca', 'glyf', 'hmtx', 'post' (version 2.0) and 'cmap'. Glyph 0 is the
// empty ".notdef" with advance 500; glyph i (from 1) is triangleGlyph(i),
// named "glyph<i>", with advance 500 + i and left side bearing 10, and is
// mapped from code 0x40 + i by a single (3,1) format 4 subtable. Replace
// tables with table() to vary it.
FontBuilder minimalFont(uint16_t glyphCount);

// A fresh empty directory below the system's temporary directory.
std::string temporaryDirectory();
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);

}  // namespace testing_support

#endif
