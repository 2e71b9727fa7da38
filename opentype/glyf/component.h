#ifndef OPENTYPE_GLYF_COMPONENT_H
#define OPENTYPE_GLYF_COMPONENT_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/glyf/glyph_list.h"
#include "opentype/glyf/outline.h"
#include "util/counted_ptr.h"

namespace OpenType {

class GlyphSource;

// A 2x2 matrix of F2Dot14 values (0x4000 = 1.0) in file order:
// x' = xscale * x + scale10 * y, y' = scale01 * x + yscale * y.
struct Transform {
    int16_t xscale = 0x4000;
    int16_t scale01 = 0;
    int16_t scale10 = 0;
    int16_t yscale = 0x4000;

    bool isIdentity() const { return *this == Transform(); }
    // The point moved by the matrix, each coordinate rounded to the nearest
    // integer with halves rounded up.
    GlyphPoint apply(const GlyphPoint& point) const;

    friend bool operator==(const Transform& a, const Transform& b) {
        return a.xscale == b.xscale && a.scale01 == b.scale01 && a.scale10 == b.scale10 && a.yscale == b.yscale;
    }
};

// A move by whole font units, as an offset component is placed.
struct Translation {
    int16_t dx = 0;
    int16_t dy = 0;

    friend bool operator==(const Translation& a, const Translation& b) { return a.dx == b.dx && a.dy == b.dy; }
};

class GlyphComponent;
using ComponentPtr = util::counted_ptr<GlyphComponent>;
using ComponentList = std::vector<ComponentPtr>;

// One component of a composite glyph: another glyph, named by index and
// looked up in the font on first use, transformed by a matrix and placed
// either at an offset or by matching one of its points to a point of the
// components before it.
class GlyphComponent {
public:
    // Component record flags, with their TrueType names.
    static constexpr uint16_t ARG_1_AND_2_ARE_WORDS = 0x0001;
    static constexpr uint16_t ARGS_ARE_XY_VALUES = 0x0002;
    static constexpr uint16_t ROUND_XY_TO_GRID = 0x0004;
    static constexpr uint16_t WE_HAVE_A_SCALE = 0x0008;
    static constexpr uint16_t MORE_COMPONENTS = 0x0020;
    static constexpr uint16_t WE_HAVE_AN_X_AND_Y_SCALE = 0x0040;
    static constexpr uint16_t WE_HAVE_A_TWO_BY_TWO = 0x0080;
    static constexpr uint16_t WE_HAVE_INSTRUCTIONS = 0x0100;
    static constexpr uint16_t USE_MY_METRICS = 0x0200;
    static constexpr uint16_t OVERLAP_COMPOUND = 0x0400;
    static constexpr uint16_t SCALED_COMPONENT_OFFSET = 0x0800;
    static constexpr uint16_t UNSCALED_COMPONENT_OFFSET = 0x1000;
    // The flags a component keeps; the others are recomputed on writing.
    static constexpr uint32_t KEPT_FLAGS = 0x1E04;

    GlyphComponent(GlyphSource* font, GlyphId glyphIndex, uint32_t flags, const Transform& transform);
    GlyphComponent(const GlyphComponent&) = delete;
    GlyphComponent& operator=(const GlyphComponent&) = delete;

    // Writes the record; extraFlags (MORE_COMPONENTS, WE_HAVE_INSTRUCTIONS)
    // come from the composite glyph.
    void write(DataWriter& writer, uint16_t extraFlags) const;
    virtual ~GlyphComponent();
    // Appends the transformed component glyph, moved to its place, to built,
    // which holds the points of the components before this one.
    virtual void placeInto(Outline& built) const = 0;
    // -1 for a component placed by offset.
    virtual int16_t parentPoint() const = 0;
    virtual int16_t childPoint() const = 0;
    // (0, 0) for a component placed by point matching.
    virtual Translation offset() const = 0;

    // Reads one record at data. recordFlags receives the record's flags word
    // as read, for MORE_COMPONENTS and WE_HAVE_INSTRUCTIONS.
    static ComponentPtr read(GlyphSource* font, DataPointer& data, uint16_t& recordFlags);

    // The component glyph, fetched from the font on first use and then kept:
    // a font only ever adds glyphs, never replaces one, and owns them all.
    Glyph& glyph() const;
    // The component glyph's points with the transform applied; the glyph's
    // own outline is left unchanged.
    Outline transformedPoints() const;

    GlyphId glyphIndex() const { return glyphIndex_; }
    uint32_t flags() const { return flags_; }
    const Transform& transform() const { return transform_; }

protected:
    // The record's two arguments, with the flags that say what they are and
    // whether they are written as words (ARGS_ARE_XY_VALUES,
    // ARG_1_AND_2_ARE_WORDS).
    struct Arguments {
        uint16_t first;
        uint16_t second;
        uint16_t flags;
    };
    virtual Arguments arguments() const = 0;

private:
    // The fields aligned to less than 8 bytes last, and the flags in 16 bits
    // (the kept ones fit): the derived component's arguments take the room
    // left at the end, and a component fits a smaller allocation.
    GlyphSource* font_;
    // Null until fetched.
    mutable Glyph* glyph_ = nullptr;
    GlyphId glyphIndex_;
    uint16_t flags_;
    Transform transform_;
};

// A component moved by a fixed offset in font units (never scaled nor
// rounded to the grid, whatever its flags say).
class OffsetComponent : public GlyphComponent {
public:
    OffsetComponent(GlyphSource* font, GlyphId glyphIndex, uint32_t flags, const Transform& transform,
                    Translation offset);

    void placeInto(Outline& built) const override;
    int16_t parentPoint() const override { return -1; }
    int16_t childPoint() const override { return -1; }
    Translation offset() const override { return offset_; }

protected:
    Arguments arguments() const override;

private:
    Translation offset_;
};

// A component moved so that its point childPoint lands on point parentPoint
// of the components before it.
class PointComponent : public GlyphComponent {
public:
    PointComponent(GlyphSource* font, GlyphId glyphIndex, uint32_t flags, const Transform& transform,
                   uint16_t parentPoint, uint16_t childPoint);

    void placeInto(Outline& built) const override;
    int16_t parentPoint() const override { return static_cast<int16_t>(parentPoint_); }
    int16_t childPoint() const override { return static_cast<int16_t>(childPoint_); }
    Translation offset() const override { return {}; }

protected:
    Arguments arguments() const override;

private:
    uint16_t parentPoint_;
    uint16_t childPoint_;
};

}  // namespace OpenType

#endif
