#ifndef OPENTYPE_TABLES_KERN_TABLE_H
#define OPENTYPE_TABLES_KERN_TABLE_H

#include <cstdint>
#include <utility>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/file/font_file.h"

namespace OpenType {

// The legacy kerning table in its Windows form (version 0). Format 0
// subtables, glyph pairs in glyph order, are decoded and take added pairs;
// subtables of other formats are kept as their bytes. Written back exactly as
// read until pairs are added.
class KernTable : public Table {
public:
    using Pair = std::pair<GlyphId, GlyphId>;
    // A subtable holds its pairs in pair order, each once: a sorted vector
    // rather than a map, as tables of thousands of pairs are built at once.
    using Pairs = std::vector<std::pair<Pair, int16_t>>;

    // The largest number of pairs a format 0 subtable holds: its length is 16
    // bits, 14 bytes of header and 6 a pair.
    static constexpr uint32_t maxPairs = (0xFFFF - 14) / 6;
    // Horizontal kerning values, the coverage of an ordinary subtable.
    static constexpr uint16_t horizontal = 0x0001;

    struct Subtable {
        uint16_t version;
        uint16_t coverage;
        // Format 0 only.
        Pairs pairs;
        // A subtable of another format, as read.
        BlockPtr bytes;

        uint8_t format() const { return static_cast<uint8_t>(coverage >> 8); }
    };

    // A table without subtables.
    explicit KernTable(FontFile* font);
    KernTable(FontFile* font, DataPointer data);
    ~KernTable() override;

    BlockPtr serialise() override;
    Tag tag() const override;

    const std::vector<Subtable>& subtables() const noexcept { return subtables_; }

    // Adds the pairs (in any order; a pair listed twice takes its first
    // value) to the format 0 subtable of that index, a pair it holds taking
    // the added value. A subtable that would hold more than maxPairs
    // is left as it is: returns false. An empty subtable takes the pairs as
    // they are.
    bool addPairs(size_t subtable, Pairs pairs);
    // A new format 0 subtable of this coverage, at the end; returns its index.
    size_t addSubtable(uint16_t coverage);

private:
    Subtable readSubtable(DataPointer& data);
    void writeSubtable(DataWriter& writer, const Subtable& subtable) const;

    BlockPtr data_;
    std::vector<Subtable> subtables_;
    bool changed_ = false;
};

}  // namespace OpenType

#endif
