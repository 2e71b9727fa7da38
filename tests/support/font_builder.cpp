/*
 * Builds small TrueType fonts byte by byte for tests and puts them on disk. minimalFont makes the
 * outlines, joins them into glyf and loca, and hands these with the other tables to a FontBuilder,
 * whose build lays out the directory and the data. The tables depend on one another: glyph count,
 * metric count, loca format and outline limits must agree, so a change in one helper can need one
 * in another. Temporary directories go into one list for the process and are deleted when it ends
 * normally.
 */
#include "support/font_builder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>

namespace testing_support {

// The directory precedes the data, so a first pass over the data order assigns the offsets. The
// directory itself keeps the order of tables_ even when the data is reversed. Its search fields
// and checksums are written as zeros.
Bytes FontBuilder::build(uint32_t sfntVersion) const {
    uint16_t numTables = static_cast<uint16_t>(tables_.size());
    std::vector<const std::pair<const std::string, Bytes>*> dataOrder;
    for (const auto& table : tables_) dataOrder.push_back(&table);
    if (dataReversed_) std::reverse(dataOrder.begin(), dataOrder.end());
    std::map<std::string, uint32_t> offsets;
    uint32_t offset = 12 + 16u * numTables;
    for (const auto* table : dataOrder) {
        offsets[table->first] = offset;
        // Each table starts at a multiple of four, so 29 bytes take up 32. The zeros written after
        // the data must match this rounding, while the directory records the unpadded size.
        offset += (static_cast<uint32_t>(table->second.size()) + 3) & ~3u;
    }
    Bytes file;
    file.u32(sfntVersion).u16(numTables).u16(0).u16(0).u16(0);
    for (const auto& [tag, bytes] : tables_)
        file.tag(tag.c_str()).u32(0).u32(offsets[tag]).u32(static_cast<uint32_t>(bytes.size()));
    for (const auto* table : dataOrder) {
        file.append(table->second);
        file.zeros((4 - table->second.size() % 4) % 4);
    }
    return file;
}

std::string FontBuilder::write(const std::string& name, uint32_t sfntVersion) const {
    std::string path = temporaryDirectory() + "/" + name;
    writeFile(path, build(sfntVersion).data());
    return path;
}

// Gives each mapping a segment of its own and adds the closing one for 0xFFFF. Codes must come in
// ascending order and lie below 0xFFFF. Three mappings make 4 segments: length 48, search range 8,
// entry selector 2, range shift 0.
Bytes format4Subtable(const CodeMap& mappings) {
    uint32_t segCount = static_cast<uint32_t>(mappings.size()) + 1;
    uint32_t power = 1;
    while (power * 2 <= segCount) power *= 2;
    uint32_t entrySelector = 0;
    while ((1u << (entrySelector + 1)) <= power) ++entrySelector;
    Bytes subtable;
    subtable.u16(4).u16(16 + 8 * segCount).u16(0);
    subtable.u16(2 * segCount).u16(2 * power).u16(entrySelector).u16(2 * segCount - 2 * power);
    for (const auto& mapping : mappings) subtable.u16(mapping.first);
    subtable.u16(0xFFFF).u16(0);
    for (const auto& mapping : mappings) subtable.u16(mapping.first);
    subtable.u16(0xFFFF);
    // Readers add this to the code modulo 65536: code 0x41 with glyph 1 needs 0xFFC0.
    for (const auto& [code, glyph] : mappings) subtable.u16(glyph - code);
    // For the closing segment, 0xFFFF plus 1 wraps to glyph 0, the missing glyph.
    subtable.u16(1);
    subtable.zeros(2 * segCount);
    return subtable;
}

Bytes format12Subtable(const CodeMap& mappings) {
    uint32_t count = static_cast<uint32_t>(mappings.size());
    Bytes subtable;
    subtable.u16(12).u16(0).u32(16 + 12 * count).u32(0).u32(count);
    for (const auto& [code, glyph] : mappings) subtable.u32(code).u32(code).u32(glyph);
    return subtable;
}

Bytes cmapTable(const std::vector<CmapSubtableBytes>& subtables) {
    Bytes table;
    table.u16(0).u16(static_cast<uint16_t>(subtables.size()));
    // Offsets count from the start of the table, past its 4-byte header and 8 bytes for each
    // record; a lone subtable starts at 12.
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(subtables.size());
    for (const auto& subtable : subtables) {
        table.u16(subtable.platform).u16(subtable.encoding).u32(offset);
        offset += static_cast<uint32_t>(subtable.bytes.size());
    }
    for (const auto& subtable : subtables) table.append(subtable.bytes);
    return table;
}

Bytes triangleGlyph(uint16_t size) {
    int32_t right = 110 + size;
    int32_t top = 200 + size;
    Bytes glyph;
    glyph.i16(1).i16(10).i16(0).i16(right).i16(top);
    glyph.u16(2).u16(0);
    glyph.u8(1).u8(1).u8(1);
    // Coordinates are steps from the previous point, in words because the flags set only the
    // on-curve bit. Size 1 gives the points (10, 0), (111, 0) and (60, 201).
    glyph.i16(10).i16(right - 10).i16(60 - right);
    glyph.i16(0).i16(0).i16(top);
    return glyph;
}

GlyphTables glyphTables(const std::vector<Bytes>& glyphs) {
    GlyphTables tables;
    for (const auto& glyph : glyphs) {
        tables.loca.u32(static_cast<uint32_t>(tables.glyf.size()));
        tables.glyf.append(glyph);
    }
    tables.loca.u32(static_cast<uint32_t>(tables.glyf.size()));
    return tables;
}

std::vector<Bytes> minimalGlyphs(uint16_t glyphCount) {
    std::vector<Bytes> glyphs(glyphCount);
    // Glyph 0 stays empty. A triangle takes 29 bytes, so three zeros bring it to 32 and keep the
    // glyph offsets aligned.
    for (uint16_t i = 1; i < glyphCount; ++i) glyphs[i] = triangleGlyph(i).zeros(3);
    return glyphs;
}

namespace {

Bytes minimalHead() {
    Bytes head;
    head.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(3).u16(1000);
    head.u64(0).u64(0).i16(0).i16(0).i16(0).i16(0);
    // The 1 selects 32-bit loca offsets, the form glyphTables writes.
    head.u16(0).u16(8).i16(2).i16(1).i16(0);
    return head;
}

Bytes minimalHhea(uint16_t glyphCount) {
    Bytes hhea;
    hhea.u32(0x00010000).i16(800).i16(-200).i16(0);
    hhea.u16(0).i16(0).i16(0).i16(0);
    hhea.i16(1).i16(0).i16(0).zeros(8).i16(0).u16(glyphCount);
    return hhea;
}

Bytes minimalMaxp(uint16_t glyphCount) {
    Bytes maxp;
    maxp.u32(0x00010000).u16(glyphCount).u16(3).u16(1).u16(0).u16(0);
    maxp.u16(2).u16(0).u16(0).u16(0).u16(0).u16(0);
    maxp.u16(0).u16(0).u16(0);
    return maxp;
}

Bytes minimalHmtx(uint16_t glyphCount) {
    Bytes hmtx;
    hmtx.u16(500).i16(0);
    for (uint16_t i = 1; i < glyphCount; ++i) hmtx.u16(500 + i).i16(10);
    return hmtx;
}

Bytes minimalPost(uint16_t glyphCount) {
    Bytes post;
    post.u32(0x00020000).u32(0).i16(-100).i16(50).u32(0).u32(0).u32(0).u32(0).u32(0);
    post.u16(glyphCount);
    if (glyphCount > 0) post.u16(0);
    // Indices below 258 mean the standard Macintosh names, so glyph 1 takes 258, the first of the
    // names stored below in glyph order.
    for (uint16_t i = 1; i < glyphCount; ++i) post.u16(257 + i);
    for (uint16_t i = 1; i < glyphCount; ++i) {
        std::string name = "glyph" + std::to_string(i);
        post.u8(static_cast<uint32_t>(name.size())).text(name);
    }
    return post;
}

}  // namespace

FontBuilder minimalFont(uint16_t glyphCount) {
    GlyphTables glyphs = glyphTables(minimalGlyphs(glyphCount));
    CodeMap mappings;
    for (uint16_t i = 1; i < glyphCount; ++i) mappings[0x40u + i] = i;
    FontBuilder builder;
    builder.table("head", minimalHead())
        .table("hhea", minimalHhea(glyphCount))
        .table("maxp", minimalMaxp(glyphCount))
        .table("loca", glyphs.loca)
        .table("glyf", glyphs.glyf)
        .table("hmtx", minimalHmtx(glyphCount))
        .table("post", minimalPost(glyphCount))
        .table("cmap", cmapTable({{3, 1, format4Subtable(mappings)}}));
    return builder;
}

namespace {

// The directories a test process made, removed when it ends: a run of the
// suite makes thousands, several megabytes each. Tests that run the tool on
// many fonts at once make them from several threads.
class TemporaryDirectories {
public:
    ~TemporaryDirectories() {
        for (const std::string& directory : made_) {
            std::error_code ignored;
            // Given an error code, remove_all reports a file system failure there instead of
            // throwing, which in a destructor would end the process.
            std::filesystem::remove_all(directory, ignored);
        }
    }
    void add(const std::string& directory) {
        std::lock_guard<std::mutex> lock(mutex_);
        made_.push_back(directory);
    }

private:
    std::mutex mutex_;
    std::vector<std::string> made_;
};

TemporaryDirectories& temporaryDirectories() {
    static TemporaryDirectories directories;
    return directories;
}

}  // namespace

std::string temporaryDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/quilvane-test-XXXXXX";
    // mkdtemp replaces the X's in place, so from here on pattern holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
    temporaryDirectories().add(pattern);
    return pattern;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream stream(path, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open shows here too, since writing to an unopened stream leaves it failed.
    if (!stream) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
