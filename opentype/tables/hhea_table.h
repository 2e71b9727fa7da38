#ifndef OPENTYPE_TABLES_HHEA_TABLE_H
#define OPENTYPE_TABLES_HHEA_TABLE_H

#include <cstdint>

#include "opentype/core/memory_block.h"
#include "opentype/file/font_file.h"
#include "opentype/glyf/glyph_list.h"
#include "opentype/glyf/glyph_receivers.h"

namespace OpenType {

// The horizontal header. The line metrics and caret values are kept as read;
// the glyph-derived extremes are recomputed and numberOfHMetrics is set by
// the rebuilt 'hmtx' when the font is written.
class HheaTable : public Table, public GlyphMetricsReceiver {
public:
    // Decodes the 36-byte table at data; later bytes are ignored.
    HheaTable(FontFile* font, DataPointer data);
    ~HheaTable() override;

    BlockPtr serialise() override;
    Tag tag() const override;

    int16_t ascender() const noexcept { return ascender_; }
    int16_t descender() const noexcept { return descender_; }
    int16_t lineGap() const noexcept { return lineGap_; }
    uint16_t advanceWidthMax() const noexcept { return advanceWidthMax_; }
    int16_t minLeftSideBearing() const noexcept { return minLeftSideBearing_; }
    int16_t minRightSideBearing() const noexcept { return minRightSideBearing_; }
    int16_t xMaxExtent() const noexcept { return xMaxExtent_; }
    int16_t caretSlopeRise() const noexcept { return caretSlopeRise_; }
    int16_t caretSlopeRun() const noexcept { return caretSlopeRun_; }
    int16_t caretOffset() const noexcept { return caretOffset_; }
    int16_t metricDataFormat() const noexcept { return metricDataFormat_; }
    uint16_t numberOfHMetrics() const noexcept { return numberOfHMetrics_; }
    void setNumberOfHMetrics(uint16_t count) noexcept { numberOfHMetrics_ = count; }

    // Reported by an empty glyph during updateFromGlyphs: raises
    // advanceWidthMax.
    void includeAdvance(uint16_t advanceWidth) override;
    // Reported by a glyph with an outline: raises advanceWidthMax and
    // xMaxExtent, lowers the two minimum side bearings.
    void includeMetrics(uint16_t advanceWidth, int16_t leftSideBearing, int16_t rightSideBearing,
                        int16_t extent) override;
    // Recomputes the glyph-derived extremes; the side bearings and the extent
    // are 0 when no glyph has an outline.
    void updateFromGlyphs(const GlyphList& glyphs);

private:
    int16_t ascender_;
    int16_t descender_;
    int16_t lineGap_;
    uint16_t advanceWidthMax_;
    int16_t minLeftSideBearing_;
    int16_t minRightSideBearing_;
    int16_t xMaxExtent_;
    int16_t caretSlopeRise_;
    int16_t caretSlopeRun_;
    int16_t caretOffset_;
    int16_t metricDataFormat_;
    uint16_t numberOfHMetrics_;
    // Set by includeMetrics, so that updateFromGlyphs can tell whether any
    // glyph had an outline.
    bool metricsIncluded_ = false;
};

}  // namespace OpenType

#endif
