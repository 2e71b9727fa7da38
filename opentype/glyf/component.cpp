#include "opentype/glyf/component.h"

#include "opentype/core/exception.h"
#include "opentype/glyf/glyph.h"
#include "opentype/glyf/glyph_source.h"

namespace OpenType {

namespace {

// v / 2^14 to the nearest integer, halves rounded toward positive infinity:
// the arithmetic shift floors, and bit 13 is the highest bit it drops.
int16_t roundF2Dot14(int64_t value) { return static_cast<int16_t>((value >> 14) + ((value >> 13) & 1)); }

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

// Writes the fields the transform needs and returns the flag saying which.
uint16_t writeTransform(DataWriter& writer, const Transform& transform) {
    if (transform.scale01 != 0 || transform.scale10 != 0) {
        writer.writeInt16(transform.xscale);
        writer.writeInt16(transform.scale01);
        writer.writeInt16(transform.scale10);
        writer.writeInt16(transform.yscale);
        return GlyphComponent::WE_HAVE_A_TWO_BY_TWO;
    }
    if (transform.xscale != transform.yscale) {
        writer.writeInt16(transform.xscale);
        writer.writeInt16(transform.yscale);
        return GlyphComponent::WE_HAVE_AN_X_AND_Y_SCALE;
    }
    if (transform.xscale == 0x4000) return 0;
    writer.writeInt16(transform.xscale);
    return GlyphComponent::WE_HAVE_A_SCALE;
}

}  // namespace

GlyphPoint Transform::apply(const GlyphPoint& point) const {
    int64_t x = point.x;
    int64_t y = point.y;
    return {roundF2Dot14(xscale * x + scale10 * y), roundF2Dot14(scale01 * x + yscale * y), point.onCurve};
}

GlyphComponent::GlyphComponent(GlyphSource* font, GlyphId glyphIndex, uint32_t flags, const Transform& transform)
    : font_(font), glyphIndex_(glyphIndex), flags_(flags & KEPT_FLAGS), transform_(transform) {}

GlyphComponent::~GlyphComponent() = default;

ComponentPtr GlyphComponent::read(GlyphSource* font, DataPointer& data, uint16_t& recordFlags) {
    recordFlags = data.readUInt16();
    GlyphId glyphIndex = data.readUInt16();
    bool xyValues = (recordFlags & ARGS_ARE_XY_VALUES) != 0;
    uint16_t argument1, argument2;
    if (recordFlags & ARG_1_AND_2_ARE_WORDS) {
        argument1 = data.readUInt16();
        argument2 = data.readUInt16();
    } else if (xyValues) {
        argument1 = static_cast<uint16_t>(data.readInt8());
        argument2 = static_cast<uint16_t>(data.readInt8());
    } else {
        argument1 = data.readUInt8();
        argument2 = data.readUInt8();
    }
    Transform transform = readTransform(data, recordFlags);
    if (xyValues) {
        ComponentOffset offset{static_cast<int16_t>(argument1), static_cast<int16_t>(argument2)};
        return util::make_counted<OffsetComponent>(font, glyphIndex, recordFlags, transform, offset);
    }
    return util::make_counted<PointComponent>(font, glyphIndex, recordFlags, transform, argument1, argument2);
}

uint16_t GlyphComponent::glyphNumPoints() const { return font_->glyph(glyphIndex_)->numPoints(); }

uint16_t GlyphComponent::glyphNumContours() const { return font_->glyph(glyphIndex_)->numContours(); }

uint16_t GlyphComponent::glyphDepth() const {
    return static_cast<uint16_t>(font_->glyph(glyphIndex_)->componentDepth() + 1);
}

Outline GlyphComponent::transformedPoints() const {
    Outline points = font_->glyph(glyphIndex_)->points();
    if (transform_.isIdentity() || points.empty()) return points;
    for (GlyphPoint& point : points.modifiablePoints()) point = transform_.apply(point);
    return points;
}

template <class WriteArguments>
void GlyphComponent::writeRecord(DataWriter& writer, uint16_t extraFlags, WriteArguments writeArguments) const {
    DataWriter flagsPosition = writer;
    writer.advance(2);
    writer.writeUInt16(glyphIndex_);
    uint16_t flags = static_cast<uint16_t>(flags_ | extraFlags);
    flags |= writeArguments(writer);
    flags |= writeTransform(writer, transform_);
    flagsPosition.writeUInt16(flags);
}

OffsetComponent::OffsetComponent(GlyphSource* font, GlyphId glyphIndex, uint32_t flags, const Transform& transform,
                                 ComponentOffset offset)
    : GlyphComponent(font, glyphIndex, flags, transform), offset_(offset) {}

void OffsetComponent::write(DataWriter& writer, uint16_t extraFlags) const {
    writeRecord(writer, extraFlags, [this](DataWriter& out) -> uint16_t {
        auto fitsByte = [](int16_t value) { return value >= -128 && value <= 127; };
        if (fitsByte(offset_.dx) && fitsByte(offset_.dy)) {
            out.writeInt8(static_cast<int8_t>(offset_.dx));
            out.writeInt8(static_cast<int8_t>(offset_.dy));
            return ARGS_ARE_XY_VALUES;
        }
        out.writeInt16(offset_.dx);
        out.writeInt16(offset_.dy);
        return ARGS_ARE_XY_VALUES | ARG_1_AND_2_ARE_WORDS;
    });
}

void OffsetComponent::placeInto(Outline& built) const { built.append(transformedPoints(), offset_.dx, offset_.dy); }

PointComponent::PointComponent(GlyphSource* font, GlyphId glyphIndex, uint32_t flags, const Transform& transform,
                               uint16_t parentPoint, uint16_t childPoint)
    : GlyphComponent(font, glyphIndex, flags, transform), parentPoint_(parentPoint), childPoint_(childPoint) {}

void PointComponent::write(DataWriter& writer, uint16_t extraFlags) const {
    writeRecord(writer, extraFlags, [this](DataWriter& out) -> uint16_t {
        if (parentPoint_ < 256 && childPoint_ < 256) {
            out.writeUInt8(static_cast<uint8_t>(parentPoint_));
            out.writeUInt8(static_cast<uint8_t>(childPoint_));
            return 0;
        }
        out.writeUInt16(parentPoint_);
        out.writeUInt16(childPoint_);
        return ARG_1_AND_2_ARE_WORDS;
    });
}

void PointComponent::placeInto(Outline& built) const {
    ErrorContext context("calculating points positions");
    Outline points = transformedPoints();
    if (parentPoint_ >= built.numPoints())
        throw Exception("Matched glyph attachment point " + util::shared_string(uint32_t(parentPoint_)) +
                        " too large in composite glyph");
    if (childPoint_ >= points.numPoints())
        throw Exception("New glyph attachment point " + util::shared_string(uint32_t(childPoint_)) +
                        " too large in composite glyph");
    const GlyphPoint& target = built.point(parentPoint_);
    const GlyphPoint& source = points.point(childPoint_);
    built.append(points, static_cast<int16_t>(target.x - source.x), static_cast<int16_t>(target.y - source.y));
}

}  // namespace OpenType
