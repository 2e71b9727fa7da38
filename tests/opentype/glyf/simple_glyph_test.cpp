#include "opentype/glyf/simple_glyph.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "opentype/glyf/glyph.h"
#include "support/bytes.h"
#include "support/glyph_points.h"
#include "support/table_fixtures.h"
#include "support/written_glyph.h"

namespace {

using OpenType::BoundingBox;
using OpenType::GlyphPoint;
using testing_support::Bytes;
using testing_support::Contour;
using testing_support::off;
using testing_support::on;
using testing_support::thrownMessage;
using testing_support::writtenBytes;

// Where a glyph's bytes stand when it is decoded: at the start of the data,
// or after numberOfContours in a font's bytes, where a glyph may keep the
// font's bytes rather than a copy. It decodes and writes the same either way.
enum class Standing { dataStart, inFont };
const Standing bothStandings[] = {Standing::dataStart, Standing::inFont};

const char* standingName(Standing standing) { return standing == Standing::dataStart ? "data start" : "in font"; }

// Decodes a simple glyph from the bytes after numberOfContours. A copy goes
// after whatever copies already holds, as a font's glyphs share a block.
util::counted_ptr<OpenType::SimpleGlyph> decode(uint16_t numberOfContours, const Bytes& body,
                                                Standing standing = Standing::dataStart,
                                                const OpenType::BlockPtr& copies = Bytes{7, 7, 7}.block()) {
    OpenType::DataPointer data = body.pointer();
    if (standing == Standing::inFont) data = Bytes().u16(numberOfContours).append(body).pointer() + 2;
    OpenType::DataWriter writer(copies);
    writer.advance(copies->length());
    return util::make_counted<OpenType::SimpleGlyph>("g", OpenType::HorizontalMetric{}, numberOfContours, data, writer);
}

Bytes box(int16_t xMin, int16_t yMin, int16_t xMax, int16_t yMax) {
    return Bytes().i16(xMin).i16(yMin).i16(xMax).i16(yMax);
}

TEST(SimpleGlyph, DecodesFlagsRepeatsAndBothCoordinateSizes) {
    // Contour 0 ends at point 0; contour 1 holds points 1 to 4. Flags:
    // 0x71 on, x and y repeated (bit 6 set); 0x96 off, x +1 byte, y -1 byte
    // (bit 7 set); 0x01 on, both words; 0x39 0x01 twice on, both repeated.
    Bytes body = box(9, 9, 9, 9)
                     .u16(0)
                     .u16(4)
                     .u16(2)
                     .u8(0xB0)
                     .u8(0x01)
                     .append({0x71, 0x96, 0x01, 0x39, 0x01})
                     .append({0xFF, 0xFF, 0x00})
                     .append({0x01, 0x01, 0x2C});
    for (Standing way : bothStandings) {
        SCOPED_TRACE(standingName(way));
        auto glyph = decode(2, body, way);
        // Written before the box is worked out: the file's box.
        std::vector<uint8_t> early = writtenBytes(*glyph);
        EXPECT_EQ(std::vector<uint8_t>(early.begin() + 2, early.begin() + 10), box(9, 9, 9, 9).data());
        std::vector<Contour> expected = {{on(0, 0)}, {off(255, -1), on(-1, 299), on(-1, 299), on(-1, 299)}};
        EXPECT_EQ(testing_support::contoursOf(glyph->points()), expected);
        EXPECT_EQ(glyph->numPoints(), 5);
        EXPECT_EQ(glyph->numContours(), 2);
        EXPECT_EQ(testing_support::writtenInstructions(*glyph), (std::vector<uint8_t>{0xB0, 0x01}));
        EXPECT_TRUE(glyph->boundsStale());
        EXPECT_FALSE(glyph->isEmpty());
        EXPECT_FALSE(glyph->isComposite());
        EXPECT_EQ(glyph->components(), nullptr);
        EXPECT_EQ(glyph->componentDepth(), 1);

        // The box comes from the curve, never from the file: the quadratic
        // (-1, 299) (255, -1) (-1, 299) peaks at x = 127 and dips to y = 149.
        glyph->calculateBounds();
        EXPECT_EQ(glyph->bounds(), BoundingBox({-1, 0, 127, 299}));
        EXPECT_FALSE(glyph->boundsStale());

        // Written back with bits 6 and 7 dropped and the box recomputed.
        Bytes rewritten = Bytes()
                              .i16(2)
                              .append(box(-1, 0, 127, 299))
                              .u16(0)
                              .u16(4)
                              .u16(2)
                              .u8(0xB0)
                              .u8(0x01)
                              .append({0x31, 0x16, 0x01, 0x39, 0x01})
                              .append({0xFF, 0xFF, 0x00})
                              .append({0x01, 0x01, 0x2C});
        EXPECT_EQ(writtenBytes(*glyph), rewritten.data());
    }
}

// Glyphs whose file form is exactly what the encoder writes.
struct CanonicalCase {
    const char* name;
    uint16_t numberOfContours;
    Bytes body;
    uint32_t numPoints;
};

TEST(SimpleGlyph, EncodesFlagRunsAndCoordinateSizesCompactly) {
    const CanonicalCase cases[] = {
        // 300 equal flags: a run of 256 (flag|8, 255), then one of 44.
        {"300 equal flags", 1, box(0, 0, 0, 0).u16(299).u16(0).append({0x39, 0xFF, 0x39, 0x2B}), 300},
        // x steps +255 (byte), +256 (word), -255 (byte), -256 (word).
        {"255 and 256 units", 1,
         box(0, 0, 511, 0)
             .u16(4)
             .u16(0)
             .append({0x31, 0x33, 0x21, 0x23, 0x21})
             .append({0xFF, 0x01, 0x00, 0xFF, 0xFF, 0x00}),
         5},
        // Two equal flags use the repeat form too. Deltas run on across
        // contours, and one beyond 16 bits is written wrapped: -32768 to
        // 32767 is +65535, written as -1.
        {"runs of two and wrapping deltas across contours", 2,
         box(-32768, -5, 32767, 19)
             .u16(1)
             .u16(2)
             .u16(1)
             .u8(0x4F)
             .append({0x05, 0x2D, 0x01})
             .append({0x80, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x05, 0x0C, 0x0C}),
         3},
    };
    for (Standing way : bothStandings) {
        for (const CanonicalCase& c : cases) {
            auto glyph = decode(c.numberOfContours, c.body, way);
            glyph->calculateBounds();
            Bytes expected = Bytes().u16(c.numberOfContours).append(c.body);
            EXPECT_EQ(writtenBytes(*glyph), expected.data()) << c.name << ", " << standingName(way);
            EXPECT_EQ(glyph->points().numPoints(), c.numPoints) << c.name << ", " << standingName(way);
        }
    }
}

// Glyphs whose file form the encoder writes otherwise: the point data as read,
// then as written. One contour, no instructions.
struct ReencodedCase {
    const char* name;
    uint16_t lastPoint;
    Bytes read;
    BoundingBox box;
    Bytes written;
};

TEST(SimpleGlyph, RewritesOtherFormsOfThePointDataAsTheEncoderWrites) {
    const ReencodedCase cases[] = {
        // (10, 0) then (10, 5): a zero x byte becomes "x repeated".
        {"zero byte", 1, Bytes{0x33, 0x37, 10, 0, 5}, {10, 0, 10, 5}, Bytes{0x33, 0x35, 10, 5}},
        {"word that fits a byte", 0, Bytes{0x21, 0x00, 0x64}, {100, 0, 100, 0}, Bytes{0x33, 100}},
        {"zero word", 0, Bytes{0x21, 0x00, 0x00}, {0, 0, 0, 0}, Bytes{0x31}},
        {"run of two as two flags", 1, Bytes{0x31, 0x31}, {0, 0, 0, 0}, Bytes{0x39, 0x01}},
        {"repeat of none", 1, Bytes{0x39, 0x00, 0x31}, {0, 0, 0, 0}, Bytes{0x39, 0x01}},
        {"one run in two records", 3, Bytes{0x39, 0x01, 0x39, 0x01}, {0, 0, 0, 0}, Bytes{0x39, 0x03}},
        // 300 equal flags once bit 6 is dropped: the encoder's runs hold 256.
        {"run longer than a record",
         299,
         Bytes{0x79, 0x63, 0x39, 0x63, 0x39, 0x63},
         {0, 0, 0, 0},
         Bytes{0x39, 0xFF, 0x39, 0x2B}},
        // 32767 + 1 wraps to -32768: the encoder writes the delta, -65535,
        // wrapped to a word of 1, and the line between spans the whole axis.
        {"byte that wraps",
         1,
         Bytes{0x21, 0x33, 0x7F, 0xFF, 0x01},
         {-32768, 0, 32767, 0},
         Bytes{0x29, 0x01, 0x7F, 0xFF, 0x00, 0x01}},
    };
    for (Standing way : bothStandings) {
        for (const ReencodedCase& c : cases) {
            auto glyph = decode(1, box(0, 0, 0, 0).u16(c.lastPoint).u16(0).append(c.read), way);
            glyph->calculateBounds();
            Bytes expected =
                Bytes().u16(1).append(box(c.box.xMin, c.box.yMin, c.box.xMax, c.box.yMax)).u16(c.lastPoint).u16(0);
            EXPECT_EQ(writtenBytes(*glyph), expected.append(c.written).data()) << c.name << ", " << standingName(way);
        }
    }
}

TEST(SimpleGlyph, WritesZeroInstructionLengthForAnEmptyBlock) {
    auto glyph = decode(1, box(0, 0, 0, 0).u16(0).u16(0).u8(0x31));
    EXPECT_EQ(testing_support::writtenInstructions(*glyph), std::vector<uint8_t>{});
    EXPECT_EQ(writtenBytes(*glyph), Bytes().u16(1).append(box(0, 0, 0, 0)).u16(0).u16(0).u8(0x31).data());
}

struct DamagedCase {
    const char* name;
    uint16_t numberOfContours;
    Bytes body;
    std::string message;
};

TEST(SimpleGlyph, RejectsDamagedData) {
    const DamagedCase cases[] = {
        {"equal end points", 2, box(0, 0, 0, 0).u16(3).u16(3), "Error in contour endpoints: 3 follows 3"},
        {"falling end points", 2, box(0, 0, 0, 0).u16(5).u16(2), "Error in contour endpoints: 2 follows 5"},
        // 65535 + 1 points do not fit the 16-bit point count: nothing more is read.
        {"last end point 65535", 1, box(0, 0, 0, 0).u16(0xFFFF).u16(0),
         "Too many points in glyph: last contour end point is 65535"},
        // 4 points, but the first flag repeats 4 more times.
        {"repeat past the point count", 1, box(0, 0, 0, 0).u16(3).u16(0).u8(0x39).u8(4),
         "Number of point flags is invalid"},
        {"instructions beyond the data", 1, box(0, 0, 0, 0).u16(0).u16(3).u8(0),
         "Bounds checking error while reading 3 bytes from position 12"},
    };
    for (const DamagedCase& c : cases)
        EXPECT_EQ(thrownMessage([&] { decode(c.numberOfContours, c.body); }), c.message) << c.name;
}

// One contour of five points, one byte of instructions: flags at 13 to 17;
// x bytes at 18 (a byte), 19 (a word), 21 (a byte) and 22 (a word).
Bytes fivePoints() {
    return box(0, 0, 511, 0)
        .u16(4)
        .u16(1)
        .u8(0)
        .append({0x31, 0x33, 0x21, 0x23, 0x21})
        .append({0xFF, 0x01, 0x00, 0xFF, 0xFF, 0x00});
}

TEST(SimpleGlyph, EveryTruncationFailsInsideTheData) {
    Bytes body = fivePoints();
    for (Standing way : bothStandings) {
        for (size_t length = 0; length < body.size(); ++length) {
            Bytes cut = testing_support::prefix(body, length);
            EXPECT_EQ(thrownMessage([&] { decode(1, cut, way); }).rfind("Bounds checking error", 0), 0u)
                << length << ", " << standingName(way);
        }
    }
}

// Coordinates are read without a check each only when all of them are
// there: a cut glyph fails at the read that goes beyond, as read one by one.
TEST(SimpleGlyph, ACutGlyphFailsAtItsFirstMissingByte) {
    Bytes body = fivePoints();
    const struct {
        size_t length;
        const char* message;
    } cases[] = {
        {15, "Bounds checking error while reading 1 byte from position 15"},
        {19, "Bounds checking error while reading 2 bytes from position 19"},
        {21, "Bounds checking error while reading 1 byte from position 21"},
        {23, "Bounds checking error while reading 2 bytes from position 22"},
    };
    for (const auto& c : cases) {
        Bytes cut = testing_support::prefix(body, c.length);
        EXPECT_EQ(thrownMessage([&] { decode(1, cut); }), c.message) << c.length;
    }
}

// A font copies the simple glyphs it cannot hold as read into one block:
// each must find its own bytes there, whichever is decoded or written first.
TEST(SimpleGlyph, GlyphsCopiedIntoOneBlockEachDecodeAndWriteTheirOwn) {
    OpenType::BlockPtr copies = util::make_counted<OpenType::MemoryBlock>();
    // Three on-curve points; then a curve from (0, 0) to (200, 0) that rises
    // to y = 100 through (100, 200), with one byte of instructions.
    Bytes triangle = box(0, 0, 0, 0).u16(2).u16(0).append({0x37, 0x37, 0x27}).append({10, 20, 30, 5, 6, 7});
    Bytes curved = box(0, 0, 0, 0).u16(2).u16(1).u8(0x4F).append({0x31, 0x36, 0x17}).append({100, 100, 200, 200});
    auto first = decode(1, triangle, Standing::dataStart, copies);
    auto second = decode(1, curved, Standing::dataStart, copies);
    auto firstAlone = decode(1, triangle);
    auto secondAlone = decode(1, curved);
    for (auto* glyph : {&second, &first, &secondAlone, &firstAlone}) (*glyph)->calculateBounds();
    EXPECT_EQ(writtenBytes(*second), writtenBytes(*secondAlone));
    EXPECT_EQ(testing_support::contoursOf(second->points()), testing_support::contoursOf(secondAlone->points()));
    EXPECT_EQ(testing_support::contoursOf(first->points()), testing_support::contoursOf(firstAlone->points()));
    EXPECT_EQ(writtenBytes(*first), writtenBytes(*firstAlone));
    EXPECT_EQ(second->bounds(), BoundingBox({0, 0, 200, 100}));
    EXPECT_FALSE(second->boundsFromOnCurvePoints());
    EXPECT_TRUE(first->boundsFromOnCurvePoints());
    EXPECT_EQ(first->numPoints(), 3);
    EXPECT_EQ(second->numContours(), 1);
}

// Read from a font's bytes whose flags the encoder writes otherwise (three
// equal flags, not a run), a glyph writes the flags encoded, whatever box the
// font's bytes hold, and writes the same again from where it was written.
TEST(SimpleGlyph, EncodesFlagsWrittenOtherwiseEveryTimeItIsWritten) {
    struct Case {
        const char* name;
        Bytes headerBox;
    };
    const Case cases[] = {
        {"box as worked out", box(10, 5, 60, 18)},
        {"another box", box(0, 0, 60, 18)},
    };
    Bytes coordinates = Bytes().append({10, 20, 30}).append({5, 6, 7});
    Bytes expected = Bytes().i16(1).append(box(10, 5, 60, 18)).u16(2).u16(0).append({0x3F, 0x02}).append(coordinates);
    for (const Case& c : cases) {
        Bytes body = Bytes().append(c.headerBox).u16(2).u16(0).append({0x37, 0x37, 0x37}).append(coordinates);
        auto glyph = decode(1, body, Standing::inFont);
        glyph->calculateBounds();
        EXPECT_EQ(glyph->bounds(), BoundingBox({10, 5, 60, 18})) << c.name;
        EXPECT_EQ(writtenBytes(*glyph), expected.data()) << c.name;
        EXPECT_EQ(writtenBytes(*glyph), expected.data()) << c.name;
        EXPECT_EQ(glyph->points().point(2), (GlyphPoint{60, 18, true})) << c.name;
    }
}

TEST(EmptyGlyph, HasNothingAndWritesNothing) {
    OpenType::Glyph glyph("space", {250, 0});
    EXPECT_TRUE(glyph.isEmpty());
    EXPECT_FALSE(glyph.boundsStale());
    EXPECT_EQ(glyph.bounds(), BoundingBox({0, 0, 0, 0}));
    EXPECT_EQ(glyph.numPoints(), 0);
    EXPECT_TRUE(glyph.points().empty());
    EXPECT_FALSE(testing_support::writtenInstructions(glyph));
    EXPECT_EQ(glyph.componentDepth(), 1);
    EXPECT_TRUE(writtenBytes(glyph).empty());
}

TEST(Glyph, BearingShiftIsOutlineMinimumLessLeftSideBearing) {
    auto glyph = decode(1, box(0, 0, 0, 0).u16(0).u16(0).u8(0x37).u8(40).u8(0));
    glyph->setMetric({600, 25});
    EXPECT_EQ(glyph->bearingShift(), 15);
    EXPECT_EQ(glyph->metric(), (OpenType::HorizontalMetric{600, 25}));
}

// Placed on either side of zero, a glyph whose implied midpoints have odd sums
// works its extremes out again wherever the last one cannot follow the move, and
// each moved box is the moved outline's.
TEST(SimpleGlyph, MovedBoxesFollowEveryMove) {
    // Off-curve (-1, 0), (0, 40), (40, 0): the x sums -1 and 39 are odd.
    Bytes body = Bytes().zeros(8).u16(2).u16(0).append({0, 0, 0}).i16(-1).i16(1).i16(40).i16(0).i16(40).i16(-40);
    for (Standing way : bothStandings) {
        auto glyph = decode(1, body, way);
        const int16_t moves[] = {5, -50, 5, 0, -19, 300, 16343, 16344};
        for (int16_t dx : moves) {
            OpenType::Outline moved = glyph->points();
            moved.translate(dx, -dx);
            std::optional<OpenType::PlacedBoxes> boxes = glyph->movedBoxes(dx, static_cast<int16_t>(-dx));
            // Only beyond the limit is the move refused.
            ASSERT_EQ(boxes.has_value(), dx < 16344) << dx << ", " << standingName(way);
            if (boxes) {
                EXPECT_EQ(boxes->outlineBox().box, OpenType::outlineBounds(moved)) << dx << ", " << standingName(way);
            }
        }
    }
}

}  // namespace
