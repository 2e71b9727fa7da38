#ifndef OPENTYPE_TABLES_HDMX_TABLE_H
#define OPENTYPE_TABLES_HDMX_TABLE_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/file/font_file.h"
#include "opentype/glyf/glyph_list.h"

namespace OpenType {

class MaxpTable;

// The advance widths in whole pixels of every glyph at one size.
struct DeviceRecord {
    uint8_t pixelSize = 0;
    uint8_t maxWidth = 0;
    std::vector<uint8_t> widths;
};

// The horizontal device metrics, version 0.
class HdmxTable : public Table {
public:
    // Reads a record of numGlyphs ('maxp') widths from every sizeDeviceRecord
    // bytes; the padding after the widths is dropped.
    HdmxTable(FontFile* font, DataPointer data, const MaxpTable& maxp);
    ~HdmxTable() override;

    // The records padded to 4 bytes.
    BlockPtr serialise() override;
    Tag tag() const override;

    const std::vector<DeviceRecord>& records() const noexcept { return records_; }

    // Gives each glyph of glyphs past the last width a width at every size:
    // that of its base glyph (bases[0] for the first new glyph, and so on)
    // when the two advances are equal, else its advance scaled to the size
    // and rounded.
    void addGlyphs(const GlyphList& glyphs, const std::vector<GlyphId>& bases, uint16_t unitsPerEm);

private:
    std::vector<DeviceRecord> records_;
};

}  // namespace OpenType

#endif
