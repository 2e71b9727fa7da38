#ifndef OPENTYPE_GLYF_GLYPH_H
#define OPENTYPE_GLYF_GLYPH_H

#include <cstdint>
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

    // numberOfContours and the box, five 16-bit fields, open the bytes of
    // every glyph but the empty one.
    static constexpr uint32_t headerSize = 10;

    // The glyph's bytes in 'glyf', with the box as it stands. A glyph may
    // hold its bytes where they were written from then on.
    virtual void write(DataWriter& writer);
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
    virtual uint16_t componentDepth() const;
    // The boxes of the glyph moved by (dx, dy), worked out without moving
    // its outline (see OutlineExtremes); null when they are not known so.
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
    // The fields aligned to less than 8 bytes last: the bytes they leave free
    // at the end take a flag of SimpleGlyph, which then fits a smaller
    // allocation, one for every simple glyph of a font.
    util::shared_string name_;
    BoundingBox bounds_;
    HorizontalMetric metric_;
    bool boundsStale_;
    bool boundsFromOnCurvePoints_ = false;
};

}  // namespace OpenType

#endif
