/*
 * Checks single component records in both directions: bytes read into a component, and components
 * written back to bytes. The reading tests go through readRecord(), which hands back the raw flags
 * and the byte count beside the component, and the writing tests go through written(). No font is
 * needed, since nothing here asks a component for its glyph. The last test covers the arithmetic
 * of Transform alone.
 */
#include "opentype/glyf/component.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/bytes.h"

namespace {

using OpenType::ComponentPtr;
using OpenType::GlyphComponent;
using OpenType::GlyphPoint;
using OpenType::Transform;
using OpenType::Translation;
using testing_support::Bytes;

// The flags come back separately because the component drops some of them. The consumed count is
// the reader's offset afterwards, so it shows which optional fields were taken even when more
// bytes follow.
ComponentPtr readRecord(const Bytes& bytes, uint16_t& recordFlags, uint32_t& consumed) {
    OpenType::DataPointer data = bytes.pointer();
    ComponentPtr component = GlyphComponent::read(nullptr, data, recordFlags);
    consumed = data.offset();
    return component;
}

std::vector<uint8_t> written(const GlyphComponent& component, uint16_t extraFlags) {
    OpenType::BlockPtr block = util::make_counted<OpenType::MemoryBlock>();
    OpenType::DataWriter writer(block);
    component.write(writer, extraFlags);
    return testing_support::blockBytes(block);
}

// The bytes 0xFF and 0x80 mean -1 and -128 when bit 0x0002 marks an offset, and 255 and 128 when
// it is clear. Accessors of the other kind give neutral values: -1 for the points of an offset
// component, {0, 0} for the offset of a point component.
TEST(ComponentRecord, ByteArgumentsAreSignedOnlyForOffsets) {
    uint16_t flags;
    uint32_t consumed;
    ComponentPtr offset = readRecord(Bytes().u16(0x0002).u16(7).u8(0xFF).u8(0x80), flags, consumed);
    EXPECT_EQ(offset->offset(), (Translation{-1, -128}));
    EXPECT_EQ(offset->parentPoint(), -1);
    EXPECT_EQ(offset->childPoint(), -1);
    EXPECT_EQ(offset->glyphIndex(), 7);

    ComponentPtr point = readRecord(Bytes().u16(0x0000).u16(7).u8(0xFF).u8(0x80), flags, consumed);
    EXPECT_EQ(point->parentPoint(), 255);
    EXPECT_EQ(point->childPoint(), 128);
    EXPECT_EQ(point->offset(), (Translation{0, 0}));

    ComponentPtr words = readRecord(Bytes().u16(0x0003).u16(7).i16(-300).i16(300), flags, consumed);
    EXPECT_EQ(words->offset(), (Translation{-300, 300}));
}

TEST(ComponentRecord, FirstTransformFlagWins) {
    uint16_t flags;
    uint32_t consumed;
    // WE_HAVE_A_SCALE with WE_HAVE_AN_X_AND_Y_SCALE: one value only.
    ComponentPtr scaled = readRecord(Bytes().u16(0x0048).u16(1).u8(0).u8(0).i16(0x2000).i16(0x1000), flags, consumed);
    // Flags, glyph index, two byte arguments and one scale take 2 + 2 + 2 + 2 bytes. The 0x1000
    // stays unread; taking it would put a following record out of step.
    EXPECT_EQ(consumed, 8u);
    EXPECT_EQ(scaled->transform(), (Transform{0x2000, 0, 0, 0x2000}));

    ComponentPtr xy = readRecord(Bytes().u16(0x00C0).u16(1).u8(0).u8(0).i16(0x2000).i16(0x1000), flags, consumed);
    EXPECT_EQ(consumed, 10u);
    EXPECT_EQ(xy->transform(), (Transform{0x2000, 0, 0, 0x1000}));

    // Four different values pin the order in which the matrix fields are read.
    ComponentPtr matrix =
        readRecord(Bytes().u16(0x0080).u16(1).u8(0).u8(0).i16(1).i16(2).i16(3).i16(4), flags, consumed);
    EXPECT_EQ(consumed, 14u);
    EXPECT_EQ(matrix->transform(), (Transform{1, 2, 3, 4}));
}

TEST(ComponentRecord, KeepsOnlyTheFlagsThatDoNotDescribeTheRecord) {
    uint16_t flags;
    uint32_t consumed;
    // 0xE226 loses 0xE000, 0x0020 and 0x0002 on the way into the component, which leaves 0x0204.
    // The writer puts 0x0002 back from the kind of component, and 0x0020 comes from the caller,
    // who knows whether another record follows.
    ComponentPtr component = readRecord(Bytes().u16(0xE226).u16(3).u8(1).u8(2), flags, consumed);
    EXPECT_EQ(flags, 0xE226);
    EXPECT_EQ(component->flags(), 0x0204u);
    EXPECT_EQ(written(*component, GlyphComponent::MORE_COMPONENTS), Bytes().u16(0x0226).u16(3).u8(1).u8(2).data());
    EXPECT_EQ(written(*component, 0), Bytes().u16(0x0206).u16(3).u8(1).u8(2).data());
}

struct RecordCase {
    const char* name;
    ComponentPtr component;
    Bytes expected;
};

TEST(ComponentRecord, WritesTheSmallestArgumentsAndTransform) {
    auto offset = [](Translation value, const Transform& transform = {}) {
        return util::make_counted<OpenType::OffsetComponent>(nullptr, 5, 0x0004, transform, value);
    };
    // All flag bits are set on purpose: the expected 0x1E04 shows which of them survive, with the
    // size, transform and offset bits worked out anew.
    auto point = [](uint16_t parent, uint16_t child) {
        return util::make_counted<OpenType::PointComponent>(nullptr, 5, 0xFFFF, Transform(), parent, child);
    };
    // Bytes hold offsets from -128 to 127 and points from 0 to 255. One argument past its range
    // turns both into words, so each limit is tried from either side and in either argument.
    const RecordCase cases[] = {
        {"offset bytes", offset({127, -128}), Bytes().u16(0x0006).u16(5).u8(0x7F).u8(0x80)},
        {"offset words", offset({128, 0}), Bytes().u16(0x0007).u16(5).i16(128).i16(0)},
        {"offset words below", offset({0, -129}), Bytes().u16(0x0007).u16(5).i16(0).i16(-129)},
        {"point bytes", point(255, 255), Bytes().u16(0x1E04).u16(5).u8(255).u8(255)},
        {"point words", point(256, 0), Bytes().u16(0x1E05).u16(5).u16(256).u16(0)},
        {"point words for the child", point(0, 256), Bytes().u16(0x1E05).u16(5).u16(0).u16(256)},
        {"one scale", offset({0, 0}, {0x2000, 0, 0, 0x2000}), Bytes().u16(0x000E).u16(5).u8(0).u8(0).i16(0x2000)},
        {"x and y scales", offset({0, 0}, {0x4000, 0, 0, 0x2000}),
         Bytes().u16(0x0046).u16(5).u8(0).u8(0).i16(0x4000).i16(0x2000)},
        {"two by two", offset({0, 0}, {0x4000, 0, 1, 0x4000}),
         Bytes().u16(0x0086).u16(5).u8(0).u8(0).i16(0x4000).i16(0).i16(1).i16(0x4000)},
    };
    for (const RecordCase& c : cases) EXPECT_EQ(written(*c.component, 0), c.expected.data()) << c.name;
}

TEST(Transform, RoundsHalvesUpAndAppliesTheFullMatrix) {
    Transform half{0x2000, 0, 0, 0x2000};
    // With a scale of 0x2000, one half, 1.5 becomes 2 and -1.5 becomes -1: halves go towards
    // positive infinity, not away from zero.
    EXPECT_EQ(half.apply({3, -3, true}), (GlyphPoint{2, -1, true}));
    EXPECT_EQ(half.apply({5, -5, false}), (GlyphPoint{3, -2, false}));
    Transform swap{0, 0x4000, 0x4000, 0};
    EXPECT_EQ(swap.apply({3, -7, true}), (GlyphPoint{-7, 3, true}));
    EXPECT_TRUE(Transform().isIdentity());
    EXPECT_FALSE(swap.isIdentity());
}

}  // namespace
