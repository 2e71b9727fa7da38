#ifndef OPENTYPE_TABLES_MAXP_TABLE_H
#define OPENTYPE_TABLES_MAXP_TABLE_H

#include <cstdint>

#include "opentype/core/memory_block.h"
#include "opentype/file/font_file.h"
#include "opentype/glyf/glyph_list.h"
#include "opentype/glyf/glyph_receivers.h"

namespace OpenType {

// The maximum profile, TrueType form (version 1.0) only. The glyph count and
// the glyph-derived maxima are recomputed when the font is written; the
// instruction interpreter's figures are written back as read.
class MaxpTable : public Table, public GlyphStatisticsReceiver {
public:
    // Decodes the 32-byte table at data; later bytes are ignored.
    MaxpTable(FontFile* font, DataPointer data);
    ~MaxpTable() override;

    BlockPtr serialise() override;
    Tag tag() const override;

    uint16_t numGlyphs() const noexcept { return numGlyphs_; }
    uint16_t maxPoints() const noexcept { return maxPoints_; }
    uint16_t maxContours() const noexcept { return maxContours_; }
    uint16_t maxCompositePoints() const noexcept { return maxCompositePoints_; }
    uint16_t maxCompositeContours() const noexcept { return maxCompositeContours_; }
    uint16_t maxZones() const noexcept { return maxZones_; }
    uint16_t maxTwilightPoints() const noexcept { return maxTwilightPoints_; }
    uint16_t maxStorage() const noexcept { return maxStorage_; }
    uint16_t maxFunctionDefs() const noexcept { return maxFunctionDefs_; }
    uint16_t maxInstructionDefs() const noexcept { return maxInstructionDefs_; }
    uint16_t maxStackElements() const noexcept { return maxStackElements_; }
    uint16_t maxSizeOfInstructions() const noexcept { return maxSizeOfInstructions_; }
    uint16_t maxComponentElements() const noexcept { return maxComponentElements_; }
    uint16_t maxComponentDepth() const noexcept { return maxComponentDepth_; }

    // Raises each glyph-derived maximum to the given figure when that is
    // larger. Every glyph reports its figures here during updateFromGlyphs.
    void includeGlyphStatistics(uint16_t points, uint16_t contours, uint16_t compositePoints,
                                uint16_t compositeContours, uint16_t instructionSize, uint16_t componentElements,
                                uint16_t componentDepth) override;
    // Sets numGlyphs to the glyph count and recomputes the glyph-derived
    // maxima from the glyphs.
    void updateFromGlyphs(const GlyphList& glyphs);

private:
    uint16_t numGlyphs_;
    uint16_t maxPoints_;
    uint16_t maxContours_;
    uint16_t maxCompositePoints_;
    uint16_t maxCompositeContours_;
    uint16_t maxZones_;
    uint16_t maxTwilightPoints_;
    uint16_t maxStorage_;
    uint16_t maxFunctionDefs_;
    uint16_t maxInstructionDefs_;
    uint16_t maxStackElements_;
    uint16_t maxSizeOfInstructions_;
    uint16_t maxComponentElements_;
    uint16_t maxComponentDepth_;
};

}  // namespace OpenType

#endif
