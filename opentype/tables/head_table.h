#ifndef OPENTYPE_TABLES_HEAD_TABLE_H
#define OPENTYPE_TABLES_HEAD_TABLE_H

#include <cstdint>

#include "opentype/core/memory_block.h"
#include "opentype/file/font_file.h"
#include "opentype/glyf/glyph_list.h"
#include "opentype/glyf/glyph_receivers.h"

namespace OpenType {

class LocaTable;

// The font header. Every field is kept for writing; the bounding box and the
// glyph offset format are recomputed from the glyphs when the font is written.
// checkSumAdjustment is always written as 0: the container fills it in.
class HeadTable : public Table, public GlyphBoundsReceiver {
public:
    // Decodes and validates the 54-byte header at data; later bytes are ignored.
    HeadTable(FontFile* font, DataPointer data);
    ~HeadTable() override;

    BlockPtr serialise() override;
    Tag tag() const override;

    uint32_t fontRevision() const noexcept { return fontRevision_; }
    uint32_t magicNumber() const noexcept { return magicNumber_; }
    uint16_t flags() const noexcept { return flags_; }
    uint16_t unitsPerEm() const noexcept { return unitsPerEm_; }
    uint64_t created() const noexcept { return created_; }
    uint64_t modified() const noexcept { return modified_; }
    int16_t xMin() const noexcept { return xMin_; }
    int16_t yMin() const noexcept { return yMin_; }
    int16_t xMax() const noexcept { return xMax_; }
    int16_t yMax() const noexcept { return yMax_; }
    uint16_t macStyle() const noexcept { return macStyle_; }
    uint16_t lowestRecPPEM() const noexcept { return lowestRecPPEM_; }
    int16_t fontDirectionHint() const noexcept { return fontDirectionHint_; }
    // 0: short 'loca' offsets, 1: long ones.
    int16_t indexToLocFormat() const noexcept { return indexToLocFormat_; }
    int16_t glyphDataFormat() const noexcept { return glyphDataFormat_; }

    // Widens the stored box to contain the given one. Each non-empty glyph
    // reports its box here during updateFromGlyphs.
    void includeBounds(int16_t xMin, int16_t yMin, int16_t xMax, int16_t yMax) override;
    // Recomputes the box from the glyphs (all zeros when none has an outline)
    // and takes over the offset format of the freshly filled 'loca'.
    void updateFromGlyphs(const GlyphList& glyphs, const LocaTable& loca);

private:
    uint32_t fontRevision_;
    uint32_t magicNumber_;
    uint16_t flags_;
    uint16_t unitsPerEm_;
    uint64_t created_;
    uint64_t modified_;
    int16_t xMin_;
    int16_t yMin_;
    int16_t xMax_;
    int16_t yMax_;
    uint16_t macStyle_;
    uint16_t lowestRecPPEM_;
    int16_t fontDirectionHint_;
    int16_t indexToLocFormat_;
    int16_t glyphDataFormat_;
    // Set by includeBounds, so that updateFromGlyphs can tell whether any glyph
    // contributed.
    bool boundsIncluded_ = false;
};

}  // namespace OpenType

#endif
