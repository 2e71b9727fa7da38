#ifndef OPENTYPE_GLYF_GLYPH_H
#define OPENTYPE_GLYF_GLYPH_H

#include <cstdint>
#include <memory>
#include <optional>

#include "opentype/core/exception.h"
#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/glyf/component.h"
#include "opentype/glyf/glyph_list.h"
#include "opentype/glyf/outline.h"
#include "opentype/glyf/segment.h"
#include "util/counted_ptr.h"
#include "util/shared_string.h"

namespace OpenType {

class GlyphSource;
class GlyphStatisticsReceiver;
class GlyphBoundsReceiver;
class GlyphMetricsReceiver;

// A glyph of 'glyf' with its name and horizontal metric. This base class is
// also the empty glyph: no outline, no bytes in 'glyf'.
//
// Once decoded, the object is the truth: its bounding box is recomputed from
// the outline (the box read from the file is never used), and it reports its
// figures to 'head', 'hhea' and 'maxp' when the font is written.
class Glyph {
public:
    // The empty glyph: box all zero and up to date, no instructions.
    Glyph(const util::shared_string& name, const HorizontalMetric& metric);
    // The common first step of decoding: data stands just after
    // numberOfContours; reads the box and marks it stale.
    Glyph(const util::shared_string& name, const HorizontalMetric& metric, DataPointer& data);
    Glyph(const Glyph&) = delete;
    Glyph& operator=(const Glyph&) = delete;

    // The glyph's bytes in 'glyf', with the box as it stands.
    virtual void write(DataWriter& writer) const;
    // Reports to the table's include operations, refreshing the box first.
    virtual void updateMaxp(GlyphStatisticsReceiver& maxp);
    virtual void updateHead(GlyphBoundsReceiver& head);
    virtual void updateHhea(GlyphMetricsReceiver& hhea);
    virtual ~Glyph();
    virtual bool isEmpty() const;
    virtual bool isComposite() const;
    virtual uint16_t numPoints() const;
    virtual uint16_t numContours() const;
    // Null unless the glyph is composite.
    virtual const ComponentList* components() const;
    // The outline; for a composite glyph assembled from its placed components.
    virtual Outline points() const;
    // Null when the glyph has no instructions.
    virtual BlockPtr instructions() const;
    virtual uint16_t componentDepth() const;
    // The boxes of the glyph moved by (dx, dy), worked out without moving
    // its outline (see OutlineReach); null when they are not known so.
    virtual std::optional<PlacedBoxes> movedBoxes(int16_t dx, int16_t dy) const;

    const util::shared_string& name() const noexcept { return name_; }
    HorizontalMetric metric() const { return metric_; }
    void setMetric(const HorizontalMetric& metric) { metric_ = metric; }

    // The box as it stands; see boundsStale().
    const BoundingBox& bounds() const { return bounds_; }
    bool boundsStale() const { return boundsStale_; }
    // Recomputes the box from the outline, curve extremes included.
    void calculateBounds();
    // Recomputes the box when it is stale: once worked out, a glyph's box
    // stays right, as its outline and its components never change.
    void refreshBounds();
    // Whether the box, as last computed, is the box of the on-curve points
    // alone (see OutlineBox).
    bool boundsFromOnCurvePoints() const { return boundsFromOnCurvePoints_; }
    // xMin - leftSideBearing, with the box refreshed first: how far the
    // outline minimum lies right of the left side bearing.
    int16_t bearingShift();

protected:
    // The box of the outline, as calculateBounds takes it.
    virtual OutlineBox measureOutline() const;
    void markBoundsStale();
    // numberOfContours and a box.
    static void writeHeader(DataWriter& writer, int16_t numberOfContours, const BoundingBox& box);

private:
    // The fields aligned to less than 8 bytes last: the two bytes they leave
    // free at the end take two flags of SimpleGlyph, which then fits a smaller
    // allocation, one for every simple glyph of a font.
    util::shared_string name_;
    BoundingBox bounds_;
    HorizontalMetric metric_;
    bool boundsStale_;
    bool boundsFromOnCurvePoints_ = false;
};

// A glyph of one or more contours, kept encoded: its box is worked out when it
// is decoded, its bytes as they will be written are kept (the font's own when
// they are already so, else a copy written to a block), and the points are
// decoded again from them only when asked for. Most glyphs of a font are never
// changed nor looked into; kept so, they cost their bytes, not heap objects
// for their points.
class SimpleGlyph : public Glyph {
public:
    // numberOfContours (at least 1) has been read; data stands after it. A
    // copy of the bytes goes to a block of the glyph's own.
    SimpleGlyph(const util::shared_string& name, const HorizontalMetric& metric, uint16_t numberOfContours,
                DataPointer& data);
    // The same decoding, with the same failures, but a copy of the bytes goes
    // to the writer's position: a font's glyphs share a few blocks.
    SimpleGlyph(const util::shared_string& name, const HorizontalMetric& metric, uint16_t numberOfContours,
                DataPointer& data, DataWriter& encoded);

    void write(DataWriter& writer) const override;
    void updateMaxp(GlyphStatisticsReceiver& maxp) override;
    bool isEmpty() const override;
    uint16_t numPoints() const override;
    uint16_t numContours() const override;
    // Shares the glyph's contours; changing the copy detaches it.
    Outline points() const override;
    BlockPtr instructions() const override;
    std::optional<PlacedBoxes> movedBoxes(int16_t dx, int16_t dy) const override;

protected:
    OutlineBox measureOutline() const override;

private:
    // The glyph's bytes with the given outline, box and instructions.
    static void encode(DataWriter& writer, const Outline& outline, const BoundingBox& box, const uint8_t* instructions,
                       uint16_t instructionLength);
    // Decodes the glyph and keeps it encoded, in data's block or in encoded's.
    void keep(uint16_t numberOfContours, DataPointer& data, DataWriter& encoded);
    // The kept bytes, which are then kept where they were written.
    void writeKept(DataWriter& writer) const;
    void writeKeptFlagsEncoded(DataWriter& writer) const;
    const Outline& outline() const;
    // The figures of a glyph kept encoded, read from its bytes: they take no
    // room in each of the many glyph objects of a large font.
    DataPointer kept(uint32_t offset) const { return DataPointer(encoded_, encodedOffset_ + offset); }
    // A 16-bit field of the kept bytes, read without a cursor: they are the
    // glyph's own, written whole.
    uint16_t keptField(uint32_t offset) const;
    BoundingBox keptBox() const;
    uint16_t keptContours() const;
    const uint8_t* keptInstructions() const;
    uint16_t instructionLength() const;

    // What a glyph keeps once looked into: its points, and the reach last
    // worked out, kept for the next placing. Most glyphs of a font are never
    // looked into, and go without the room.
    struct Decoded {
        Outline contours;
        // Null before the first placing.
        std::unique_ptr<OutlineReach> reach;
    };
    Decoded& decoded() const;

    // Whether the box of the kept bytes is that of the on-curve points, and
    // whether they hold flags as read that the encoder writes otherwise:
    // those are encoded when the glyph is written, so that the font's own
    // bytes are kept instead of a copy. Declared first, so that they take the
    // room Glyph leaves at its end.
    bool keptBoxFromOnCurvePoints_ = false;
    mutable bool flagsToEncode_ = false;
    // Null until looked into.
    mutable std::unique_ptr<Decoded> decoded_;
    // Where the glyph has its bytes.
    mutable BlockPtr encoded_;
    mutable uint32_t encodedOffset_ = 0;
    mutable uint32_t encodedLength_ = 0;
};

// A glyph made of other glyphs. Its outline and figures are worked out from
// its component glyphs on first use and kept: glyphs are only ever added to a
// font, never replaced, so once every component glyph exists the result
// cannot change. Keeping them makes a glyph that uses another many times, or
// is used by many, cost its number of components, not its number of paths
// down to the simple glyphs.
class CompositeGlyph : public Glyph {
public:
    // numberOfContours (-1) has been read; data stands after it. The
    // components find their glyphs in font.
    CompositeGlyph(GlyphSource* font, const util::shared_string& name, const HorizontalMetric& metric,
                   DataPointer& data);
    // A new glyph of the given components; its box is computed on first use.
    CompositeGlyph(const util::shared_string& name, const HorizontalMetric& metric, const ComponentList& components);

    void write(DataWriter& writer) const override;
    void updateMaxp(GlyphStatisticsReceiver& maxp) override;
    bool isEmpty() const override;
    bool isComposite() const override;
    uint16_t numPoints() const override;
    uint16_t numContours() const override;
    const ComponentList* components() const override;
    Outline points() const override;
    BlockPtr instructions() const override;
    uint16_t componentDepth() const override;

protected:
    OutlineBox measureOutline() const override;

private:
    std::optional<PlacedBoxes> boxesFromComponents() const;
    Outline assemble() const;
    struct Figures {
        uint16_t numPoints;
        uint16_t numContours;
        uint16_t componentDepth;
    };
    // Fails for a glyph of more points than TrueType can number.
    const Figures& figures() const;
    Exception tooManyPoints() const;
    uint16_t instructionSize() const;
    void readInstructions(DataPointer& data);
    void writeInstructions(DataWriter& writer) const;

    // The instructions as stored and written, a 16-bit length and then the
    // bytes, in one allocation; null when the glyph has none.
    std::unique_ptr<uint8_t[]> instructionRecord_;
    ComponentList components_;
    mutable std::optional<Figures> figures_;
    // Null until built: most composites are boxed from their components and
    // never assembled.
    mutable std::unique_ptr<const Outline> outline_;
};

}  // namespace OpenType

#endif
