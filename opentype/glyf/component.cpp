/*
 * Turns the component records of composite glyphs into objects and back, and places each
 * component's points in the outline being built. Reading picks the derived class from the flags
 * word. Writing works in reverse: the object supplies its arguments, the matrix decides which
 * transform fields are needed, and the flags word is put together from both. Placing fetches the
 * component glyph's points, transforms them and appends them moved, so components must be placed
 * in their list order.
 */
#include "opentype/glyf/component.h"

#include "opentype/core/exception.h"
#include "opentype/glyf/glyph.h"
#include "opentype/glyf/glyph_source.h"
#include "opentype/glyf/record_bytes.h"

namespace OpenType {

static_assert(GlyphComponent::KEPT_FLAGS <= UINT16_MAX, "the kept flags fit the 16 bits a component keeps");
static_assert(sizeof(OffsetComponent) == sizeof(GlyphComponent) && sizeof(PointComponent) == sizeof(GlyphComponent),
              "a component's arguments take the room GlyphComponent leaves at its end");

namespace {

// v / 2^14 to the nearest integer, halves rounded toward positive infinity:
// the arithmetic shift floors, and bit 13 is the highest bit it drops.
int16_t roundF2Dot14(int64_t value) { return static_cast<int16_t>((value >> 14) + ((value >> 13) & 1)); }

// The flags are tested in a fixed order and the first one set decides how many words are consumed:
// one, two or four. With none set nothing is read and the default identity matrix stands.
Transform readTransform(DataPointer& data, uint16_t flags) {
    Transform transform;
    if (flags & GlyphComponent::WE_HAVE_A_SCALE) {
        transform.xscale = transform.yscale = data.readInt16();
    } else if (flags & GlyphComponent::WE_HAVE_AN_X_AND_Y_SCALE) {
        transform.xscale = data.readInt16();
        transform.yscale = data.readInt16();
    } else if (flags & GlyphComponent::WE_HAVE_A_TWO_BY_TWO) {
        transform.xscale = data.readInt16();
        transform.scale01 = data.readInt16();
        transform.scale10 = data.readInt16();
        transform.yscale = data.readInt16();
    }
    return transform;
}

// The flag saying which fields the transform needs.
uint16_t transformFlag(const Transform& transform) {
    // The tests run from the largest form to the smallest, so a record takes the fewest words that
    // hold its matrix. A uniform 0x2000 with zero off-diagonals needs one word, while 0x2000 by
    // 0x4000 needs two.
    if (transform.scale01 != 0 || transform.scale10 != 0) return GlyphComponent::WE_HAVE_A_TWO_BY_TWO;
    if (transform.xscale != transform.yscale) return GlyphComponent::WE_HAVE_AN_X_AND_Y_SCALE;
    // Here the matrix is known to be a uniform scale, so 0x4000 means the identity, which needs no
    // field.
    if (transform.xscale == 0x4000) return 0;
    return GlyphComponent::WE_HAVE_A_SCALE;
}

// The flags, the glyph index, two words of arguments and four of transform.
using ComponentRecord = RecordBytes<16>;

// Puts the fields that flag, from transformFlag, says the transform needs.
void putTransform(ComponentRecord& record, const Transform& transform, uint16_t flag) {
    auto put = [&record](int16_t value) { record.put16(static_cast<uint16_t>(value)); };
    if (flag == GlyphComponent::WE_HAVE_A_TWO_BY_TWO) {
        put(transform.xscale);
        put(transform.scale01);
        put(transform.scale10);
        put(transform.yscale);
    } else if (flag == GlyphComponent::WE_HAVE_AN_X_AND_Y_SCALE) {
        put(transform.xscale);
        put(transform.yscale);
    } else if (flag == GlyphComponent::WE_HAVE_A_SCALE) {
        put(transform.xscale);
    }
}

}  // namespace

// The coordinates are widened first because a sum of two products of 16-bit values can reach 2^31,
// one more than 32 bits hold. With xscale 0x2000 and the rest of the row zero, x = 3 gives 24576,
// which rounds from 1.5 to 2, and x = -3 rounds from -1.5 to -1.
GlyphPoint Transform::apply(const GlyphPoint& point) const {
    int64_t x = point.x;
    int64_t y = point.y;
    return {roundF2Dot14(xscale * x + scale10 * y), roundF2Dot14(scale01 * x + yscale * y), point.onCurve};
}

GlyphComponent::GlyphComponent(GlyphSource* font, GlyphId glyphIndex, uint32_t flags, const Transform& transform)
    : font_(font), glyphIndex_(glyphIndex), flags_(static_cast<uint16_t>(flags & KEPT_FLAGS)), transform_(transform) {}

GlyphComponent::~GlyphComponent() = default;

// Leaves data just past the record, where the next one or the instructions begin. The caller needs
// recordFlags because the component itself drops the flags outside KEPT_FLAGS.
ComponentPtr GlyphComponent::read(GlyphSource* font, DataPointer& data, uint16_t& recordFlags) {
    recordFlags = data.readUInt16();
    GlyphId glyphIndex = data.readUInt16();
    bool xyValues = (recordFlags & ARGS_ARE_XY_VALUES) != 0;
    uint16_t argument1, argument2;
    if (recordFlags & ARG_1_AND_2_ARE_WORDS) {
        argument1 = data.readUInt16();
        argument2 = data.readUInt16();
    } else if (xyValues) {
        // Offset bytes are signed and must be sign-extended: 0xFB becomes 0xFFFB, which the cast
        // to int16_t below turns into -5. Point numbers are unsigned, so byte 200 stays 200.
        argument1 = static_cast<uint16_t>(data.readInt8());
        argument2 = static_cast<uint16_t>(data.readInt8());
    } else {
        argument1 = data.readUInt8();
        argument2 = data.readUInt8();
    }
    Transform transform = readTransform(data, recordFlags);
    if (xyValues) {
        Translation offset{static_cast<int16_t>(argument1), static_cast<int16_t>(argument2)};
        return util::make_counted<OffsetComponent>(font, glyphIndex, recordFlags, transform, offset);
    }
    return util::make_counted<PointComponent>(font, glyphIndex, recordFlags, transform, argument1, argument2);
}

// Keeps a plain pointer without sharing ownership, so the font must outlive the use of its
// components.
Glyph& GlyphComponent::glyph() const {
    if (glyph_ == nullptr) glyph_ = font_->glyph(glyphIndex_).get();
    return *glyph_;
}

Outline GlyphComponent::transformedPoints() const {
    Outline points = glyph().points();
    // Skipping the identity changes no result, as 0x4000 * x shifts back to exactly x. It spares a
    // pass over the points.
    if (transform_.isIdentity() || points.empty()) return points;
    for (GlyphPoint& point : points.modifiablePoints()) point = transform_.apply(point);
    return points;
}

// The flags first: they say how the arguments and the transform are written.
void GlyphComponent::write(DataWriter& writer, uint16_t extraFlags) const {
    // Size and transform flags are worked out afresh, so a record read with word arguments may be
    // written with bytes. None of them can linger in flags_, which the constructor masks.
    Arguments written = arguments();
    uint16_t transformFields = transformFlag(transform_);
    ComponentRecord record;
    record.put16(static_cast<uint16_t>(flags_ | extraFlags | written.flags | transformFields));
    record.put16(glyphIndex_);
    if (written.flags & ARG_1_AND_2_ARE_WORDS) {
        record.put16(written.first);
        record.put16(written.second);
    } else {
        // The low byte is enough, since arguments() leaves out the words flag only when both
        // values fit: -5 is held as 0xFFFB and written as 0xFB.
        record.put8(static_cast<uint8_t>(written.first));
        record.put8(static_cast<uint8_t>(written.second));
    }
    // Must get the same flag that went into the flags word, or a reader would expect other fields
    // than those written.
    putTransform(record, transform_, transformFields);
    record.writeTo(writer);
}

OffsetComponent::OffsetComponent(GlyphSource* font, GlyphId glyphIndex, uint32_t flags, const Transform& transform,
                                 Translation offset)
    : GlyphComponent(font, glyphIndex, flags, transform), offset_(offset) {}

// One flag covers both arguments, so a single large value makes both words: (100, -128) fits in
// bytes, (100, 128) does not.
GlyphComponent::Arguments OffsetComponent::arguments() const {
    auto fitsByte = [](int16_t value) { return value >= -128 && value <= 127; };
    uint16_t size = fitsByte(offset_.dx) && fitsByte(offset_.dy) ? 0 : ARG_1_AND_2_ARE_WORDS;
    return {static_cast<uint16_t>(offset_.dx), static_cast<uint16_t>(offset_.dy),
            static_cast<uint16_t>(ARGS_ARE_XY_VALUES | size)};
}

// The offset is added after the matrix: a point at x = 100 scaled by one half and moved by dx = 30
// ends at 80.
void OffsetComponent::placeInto(Outline& built) const { built.append(transformedPoints(), offset_.dx, offset_.dy); }

PointComponent::PointComponent(GlyphSource* font, GlyphId glyphIndex, uint32_t flags, const Transform& transform,
                               uint16_t parentPoint, uint16_t childPoint)
    : GlyphComponent(font, glyphIndex, flags, transform), parentPoint_(parentPoint), childPoint_(childPoint) {}

// Point numbers are unsigned, so bytes reach up to 255 here, against 127 for offsets.
// ARGS_ARE_XY_VALUES stays unset, which makes read() build a PointComponent again.
GlyphComponent::Arguments PointComponent::arguments() const {
    uint16_t size = parentPoint_ < 256 && childPoint_ < 256 ? 0 : ARG_1_AND_2_ARE_WORDS;
    return {parentPoint_, childPoint_, size};
}

void PointComponent::placeInto(Outline& built) const {
    ErrorContext context("calculating points positions");
    Outline points = transformedPoints();
    // Parent points are numbered through all components placed so far, so a first component placed
    // by matching always fails here, built being empty.
    if (parentPoint_ >= built.numPoints())
        throw Exception("Matched glyph attachment point " + util::shared_string(uint32_t(parentPoint_)) +
                        " too large in composite glyph");
    if (childPoint_ >= points.numPoints())
        throw Exception("New glyph attachment point " + util::shared_string(uint32_t(childPoint_)) +
                        " too large in composite glyph");
    const GlyphPoint& target = built.point(parentPoint_);
    const GlyphPoint& source = points.point(childPoint_);
    // The source point is taken after the transform. With target (500, 700) and source (120, 50)
    // the component moves by (380, 650). Both differences are computed before append runs, so
    // target is no longer needed when built grows.
    built.append(points, static_cast<int16_t>(target.x - source.x), static_cast<int16_t>(target.y - source.y));
}

}  // namespace OpenType
