#ifndef OPENTYPE_GLYF_SIMPLE_GLYPH_H
#define OPENTYPE_GLYF_SIMPLE_GLYPH_H

#include <cstdint>
#include <memory>
#include <optional>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/glyf/glyph.h"
#include "opentype/glyf/outline.h"
#include "opentype/glyf/segment.h"
#include "util/shared_string.h"

namespace OpenType {

// A simple glyph's bytes as they will be written, and where they are held:
// the font's own bytes when the encoder would write them so, else a copy.
// Bytes held as read may have flags that the encoder writes otherwise: those
// are encoded when the bytes are written.
class SimpleGlyphBytes {
public:
    SimpleGlyphBytes() : length_(0), flagsToEncode_(0) {}
    SimpleGlyphBytes(BlockPtr block, uint32_t offset, uint32_t length, bool flagsToEncode);

    // The glyph's figures, read from its bytes: they take no room in each of
    // the many glyph objects of a large font.
    uint16_t numContours() const { return field(0); }
    uint16_t numPoints() const;
    BoundingBox box() const;
    uint16_t instructionLength() const;
    const uint8_t* instructions() const;
    // A cursor at the contour ends, which the point data follows.
    DataPointer contourEnds() const { return DataPointer(block_, offset_ + Glyph::headerSize); }

    // Writes the bytes, then holds them where they were written: the block
    // that held them is released once all its glyphs are written, so that
    // writing a font does not hold every glyph twice.
    void moveInto(DataWriter& writer);

private:
    // A 16-bit field, read without a cursor: the bytes are whole.
    uint16_t field(uint32_t offset) const;
    const uint8_t* bytes() const { return block_->data() + offset_; }
    uint32_t pointDataOffset() const;

    BlockPtr block_;
    uint32_t offset_ = 0;
    // The longest simple glyph takes less than a megabyte.
    uint32_t length_ : 31;
    uint32_t flagsToEncode_ : 1;
};

static_assert(sizeof(SimpleGlyphBytes) == sizeof(BlockPtr) + 8, "the flag shares a word with the length");

// A glyph of one or more contours, kept encoded: its box is worked out when it
// is decoded, its bytes as they will be written are kept, and the points are
// decoded again from them only when asked for. Most glyphs of a font are never
// changed nor looked into; kept so, they cost their bytes, not heap objects
// for their points.
class SimpleGlyph : public Glyph {
public:
    // numberOfContours (at least 1) has been read; data stands after it. A
    // glyph that cannot keep the font's bytes writes a copy at copies'
    // position: a font's glyphs share a few blocks.
    SimpleGlyph(const util::shared_string& name, const HorizontalMetric& metric, uint16_t numberOfContours,
                DataPointer& data, DataWriter& copies);

    // Moves the glyph's bytes into the writer's block when they hold the box
    // as it stands; otherwise writes the glyph anew.
    void write(DataWriter& writer) override;
    void updateMaxp(GlyphStatisticsReceiver& maxp) override;
    bool isEmpty() const override;
    uint16_t numPoints() const override;
    uint16_t numContours() const override;
    // Shares the glyph's contours; changing the copy detaches it.
    Outline points() const override;
    std::optional<PlacedBoxes> movedBoxes(int16_t dx, int16_t dy) const override;

protected:
    OutlineBox measureOutline() const override;

private:
    // The glyph's bytes with the given outline, box and instructions.
    static void encode(DataWriter& writer, const Outline& outline, const BoundingBox& box, const uint8_t* instructions,
                       uint16_t instructionLength);
    // Decodes the glyph and holds its bytes, in data's block or in copies'.
    void decodeAndHold(uint16_t numberOfContours, DataPointer& data, DataWriter& copies);
    const Outline& outline() const;

    // What a glyph holds once looked into: its points, and the extremes last
    // worked out, kept for the next placing. Most glyphs of a font are never
    // looked into, and go without the room.
    struct LookedInto {
        Outline outline;
        // Null before the first placing.
        std::unique_ptr<OutlineExtremes> extremes;
    };
    LookedInto& lookedInto() const;

    // Whether the box of the bytes is that of the on-curve points. Declared
    // first, so that it takes the room Glyph leaves at its end.
    bool boxFromOnCurvePoints_ = false;
    // Null until looked into.
    mutable std::unique_ptr<LookedInto> lookedInto_;
    SimpleGlyphBytes bytes_;
};

}  // namespace OpenType

#endif
