/*
 * Checks composite glyphs from reading to writing, against a small font that the fixture builds,
 * writes to disk and reads back for each test. Glyphs are fetched by the index constants below,
 * and some are deliberately faulty. Reading accepts those, and the error appears when an outline
 * or a count is asked for. Other tests build a CompositeGlyph straight from bytes or from a
 * component list, with the same font supplying the component glyphs. Expected outlines, boxes and
 * table figures all follow from the coordinates of the square, the triangle and the bulge.
 */
#include "opentype/glyf/composite_glyph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opentype/font/font.h"
#include "opentype/glyf/glyph.h"
#include "opentype/tables/head_table.h"
#include "opentype/tables/hhea_table.h"
#include "opentype/tables/maxp_table.h"
#include "support/bytes.h"
#include "support/font_builder.h"
#include "support/glyph_points.h"
#include "support/recording_font.h"
#include "support/table_fixtures.h"
#include "support/written_glyph.h"

namespace {

using OpenType::BoundingBox;
using OpenType::GlyphComponent;
using OpenType::GlyphPoint;
using testing_support::Bytes;
using testing_support::Contour;
using testing_support::on;
using testing_support::thrownMessage;

// Four on-curve points: (0, 0), (0, 100), (100, 100), (100, 0).
Bytes squareGlyph() {
    // The three coordinate bytes are distances; the flags give their direction and say which
    // coordinates stay unchanged, so the first point needs no bytes at all.
    return Bytes()
        .i16(1)
        .i16(0)
        .i16(0)
        .i16(100)
        .i16(100)
        .u16(3)
        .u16(0)
        .append({0x31, 0x35, 0x33, 0x15})
        .append({100, 100, 100});
}

// A contour count of -1 marks a composite. The eight zero bytes are its stored box, so a correct
// box in a test must have been computed from the components.
Bytes composite(const Bytes& records) { return Bytes().i16(-1).zeros(8).append(records); }

// The casts keep the two's complement byte, so -20 is stored as 0xEC. A scale, if flagged, has to
// be appended after the arguments.
Bytes offsetRecord(uint16_t flags, uint16_t glyph, int8_t dx, int8_t dy) {
    return Bytes().u16(flags | GlyphComponent::ARGS_ARE_XY_VALUES).u16(glyph).u8(uint8_t(dx)).u8(uint8_t(dy));
}

// Leaving ARGS_ARE_XY_VALUES clear is what makes the two bytes point numbers.
Bytes pointRecord(uint16_t flags, uint16_t glyph, uint8_t parent, uint8_t child) {
    return Bytes().u16(flags).u16(glyph).u8(parent).u8(child);
}

// Needed on every record but the last of a glyph, since the reader goes on to another record only
// while it is set.
constexpr uint16_t MORE = GlyphComponent::MORE_COMPONENTS;

// These values are both slots in the vector of SetUp() and glyph indices in the font, so a new
// glyph goes before glyphCount. Index 0 has no name and stays empty. glyphCount itself is the
// first index the font does not hold, which one test relies on.
enum : uint16_t {
    square = 1,
    triangle = 2,           // triangleGlyph(2): (10, 0), (112, 0), (60, 202)
    squareAndTriangle = 3,  // the triangle's point 0 matched to the square's point 3
    parentTooLarge = 4,
    childTooLarge = 5,
    pointFirst = 6,
    selfReference = 7,
    cycleA = 8,
    cycleB = 9,
    nestedHalf = 10,  // squareAndTriangle at half size, moved by (10, 20)
    missingGlyph = 11,
    withInstructions = 12,
    bulge = 13,  // (0, 0), off-curve (50, 100), (100, 0): its box ends at y = 50
    glyphCount = 14
};

// The stored box is zero here too, so the box has to be calculated before it is compared. The top
// of the curve lies halfway between the end points and the control point: 0.25 * 0 + 0.5 * 100 +
// 0.25 * 0 = 50.
Bytes bulgeGlyph() {
    return Bytes().i16(1).zeros(8).u16(2).u16(0).append({0x31, 0x36, 0x17}).append({50, 50}).append({100, 100});
}

class CompositeGlyphTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<Bytes> glyphs(glyphCount);
        glyphs[square] = squareGlyph();
        glyphs[triangle] = testing_support::triangleGlyph(2);
        Bytes square0 = offsetRecord(MORE, square, 0, 0);
        glyphs[squareAndTriangle] = composite(Bytes(square0).append(pointRecord(0, triangle, 3, 0)));
        // The square has points 0 to 3, so 4 is the first parent point that does not exist; below,
        // 3 is the first one missing from the triangle.
        glyphs[parentTooLarge] = composite(Bytes(square0).append(pointRecord(0, triangle, 4, 0)));
        glyphs[childTooLarge] = composite(Bytes(square0).append(pointRecord(0, triangle, 3, 3)));
        glyphs[pointFirst] = composite(pointRecord(0, triangle, 0, 0));
        glyphs[selfReference] = composite(offsetRecord(0, selfReference, 0, 0));
        // The square comes first, so cycleA has a sound component before the one that leads back
        // to it through cycleB.
        glyphs[cycleA] = composite(Bytes(square0).append(offsetRecord(0, cycleB, 0, 0)));
        glyphs[cycleB] = composite(offsetRecord(0, cycleA, 0, 0));
        glyphs[nestedHalf] =
            composite(offsetRecord(GlyphComponent::WE_HAVE_A_SCALE, squareAndTriangle, 10, 20).i16(0x2000));
        glyphs[missingGlyph] = composite(offsetRecord(0, 99, 0, 0));
        glyphs[withInstructions] = composite(instructedRecords());
        glyphs[bulge] = bulgeGlyph();
        testing_support::GlyphTables tables = testing_support::glyphTables(glyphs);
        std::string path =
            testing_support::minimalFont(glyphCount).table("glyf", tables.glyf).table("loca", tables.loca).write();
        font.read(path.c_str());
    }

    // Words for 128; a point component scaled by half; two instruction bytes.
    static Bytes instructedRecords() {
        // The records are already in the form the writer chooses: words because 128 does not fit a
        // signed byte, and one scale value because both scales are equal. That lets the writing
        // test compare its output with these same bytes.
        return Bytes()
            .u16(0x0227)
            .u16(square)
            .i16(128)
            .i16(0)
            .u16(GlyphComponent::WE_HAVE_INSTRUCTIONS | GlyphComponent::WE_HAVE_A_SCALE)
            .u16(triangle)
            .u8(3)
            .u8(0)
            .i16(0x2000)
            .u16(2)
            .u8(0xB0)
            .u8(0x00);
    }

    OpenType::GlyphPtr glyph(uint16_t index) { return font.glyph(index); }

    testing_support::RecordingFont font;
};

TEST_F(CompositeGlyphTest, AssemblesComponentsInOrderAndMatchesPoints) {
    // The triangle's point 0, at (10, 0), has to land on the square's point 3, at (100, 0), so the
    // whole triangle moves by (90, 0).
    OpenType::GlyphPtr g = glyph(squareAndTriangle);
    std::vector<Contour> expected = {{on(0, 0), on(0, 100), on(100, 100), on(100, 0)},
                                     {on(100, 0), on(202, 0), on(150, 202)}};
    EXPECT_EQ(testing_support::contoursOf(g->points()), expected);
    EXPECT_TRUE(g->isComposite());
    EXPECT_FALSE(g->isEmpty());
    EXPECT_EQ(g->numPoints(), 7);
    EXPECT_EQ(g->numContours(), 2);
    // A composite of simple glyphs has depth 2: the simple glyph counts as a level.
    EXPECT_EQ(g->componentDepth(), 2);
    ASSERT_NE(g->components(), nullptr);
    EXPECT_EQ(g->components()->size(), 2u);
    EXPECT_EQ(g->bearingShift(), -10);
    EXPECT_EQ(g->bounds(), BoundingBox({0, 0, 202, 202}));
}

TEST_F(CompositeGlyphTest, TransformsNestedCompositesWithoutChangingTheirGlyphs) {
    OpenType::GlyphPtr g = glyph(nestedHalf);
    // The scale applies to the points and not to the offset: (202, 0) becomes (101, 0) and then
    // (111, 20).
    std::vector<Contour> expected = {{on(10, 20), on(10, 70), on(60, 70), on(60, 20)},
                                     {on(60, 20), on(111, 20), on(85, 121)}};
    EXPECT_EQ(testing_support::contoursOf(g->points()), expected);
    const GlyphComponent& component = *(*g->components())[0];
    // Asked twice, a component must give the same points. Were the scale applied to a shared
    // outline in place, the second answer would be halved again, and the glyphs checked below
    // would have changed.
    EXPECT_EQ(testing_support::contoursOf(component.transformedPoints()),
              testing_support::contoursOf(component.transformedPoints()));
    EXPECT_EQ(glyph(squareAndTriangle)->points().point(6), on(150, 202));
    EXPECT_EQ(glyph(square)->points().point(2), on(100, 100));
    EXPECT_EQ(g->componentDepth(), 3);
    EXPECT_EQ(g->numPoints(), 7);
}

// The index goes with the full message, since the tests compare the whole text.
struct PlacementError {
    uint16_t glyph;
    std::string message;
};

TEST_F(CompositeGlyphTest, AttachmentPointsOutsideTheOutlinesFail) {
    const PlacementError cases[] = {
        {parentTooLarge, "Matched glyph attachment point 4 too large in composite glyph"},
        {childTooLarge, "New glyph attachment point 3 too large in composite glyph"},
        // Nothing is built before the first component.
        {pointFirst, "Matched glyph attachment point 0 too large in composite glyph"},
        {missingGlyph, "Glyph index 99 out of bounds ( max 14)"},
    };
    // Both calls must fail alike: a first failure may not leave the box marked as calculated, or
    // the second call would return a wrong figure.
    for (const PlacementError& c : cases) {
        OpenType::GlyphPtr g = glyph(c.glyph);
        EXPECT_EQ(thrownMessage([&] { g->calculateBounds(); }), c.message) << c.glyph;
        EXPECT_EQ(thrownMessage([&] { g->bearingShift(); }), c.message) << c.glyph;
    }
    try {
        glyph(parentTooLarge)->points();
        FAIL() << "no error";
    } catch (const OpenType::Exception& error) {
        // Calling back() on an empty list is undefined, so the test has to stop here if there is
        // no context.
        ASSERT_FALSE(error.contextLines().empty());
        EXPECT_EQ(error.contextLines().back(), "calculating points positions");
    }
}

TEST_F(CompositeGlyphTest, ComponentsReferringBackToTheirGlyphFailInsteadOfRecursing) {
    const std::string message =
        "Composite glyphs nested more than 64 levels deep; a component probably refers back to its own glyph";
    auto maxp = font.maxp(true);
    // Each of these methods walks the components, so each has to meet the depth limit; one without
    // it would recurse until the stack ran out. The cases cover a glyph that names itself and a
    // pair that name each other, entered from either side.
    for (uint16_t index : {selfReference, cycleA, cycleB}) {
        OpenType::GlyphPtr g = glyph(index);
        EXPECT_EQ(thrownMessage([&] { g->calculateBounds(); }), message) << index;
        EXPECT_EQ(thrownMessage([&] { g->numPoints(); }), message) << index;
        EXPECT_EQ(thrownMessage([&] { g->numContours(); }), message) << index;
        EXPECT_EQ(thrownMessage([&] { g->componentDepth(); }), message) << index;
        EXPECT_EQ(thrownMessage([&] { g->updateMaxp(*maxp); }), message) << index;
    }
    // The failures leave nothing behind: sound glyphs still work.
    EXPECT_EQ(glyph(nestedHalf)->componentDepth(), 3);
}

TEST_F(CompositeGlyphTest, WritesRecordsWithRecomputedFlagsAndInstructions) {
    OpenType::GlyphPtr g = glyph(withInstructions);
    // Has to come before writing: the header takes the box the glyph holds, and the stored one is
    // zero. The right edge is 56 + 228 - 5 = 279.
    g->calculateBounds();
    // The square at (128, 0); the half triangle (5, 0), (56, 0), (30, 101)
    // with its point 0 on the square's point 3 (228, 0).
    EXPECT_EQ(g->bounds(), BoundingBox({128, 0, 279, 101}));
    // Stops the test when there are no instructions, because the next line dereferences the
    // result.
    ASSERT_TRUE(testing_support::writtenInstructions(*g));
    EXPECT_EQ(testing_support::writtenInstructions(*g)->size(), 2u);
    Bytes expected = Bytes().i16(-1).i16(128).i16(0).i16(279).i16(101).append(instructedRecords());
    EXPECT_EQ(testing_support::writtenBytes(*g), expected.data());
}

// Flagged with no instructions, a composite keeps the flag and the empty
// instructions, and writes them again.
TEST_F(CompositeGlyphTest, KeepsAndWritesAnEmptyInstructionRecord) {
    Bytes record = Bytes()
                       .u16(GlyphComponent::WE_HAVE_INSTRUCTIONS | GlyphComponent::ARGS_ARE_XY_VALUES)
                       .u16(square)
                       .u8(3)
                       .u8(0)
                       .u16(0);
    // The constructor expects data that starts at the box, after the contour count; the writer
    // adds the -1 again.
    OpenType::DataPointer data = Bytes().zeros(8).append(record).pointer();
    OpenType::CompositeGlyph g(&font, "empty instructions", {}, data);
    // An empty list differs from no list: a glyph without the flag yields no value here, as
    // NewGlyphSharesItsComponents checks.
    EXPECT_EQ(testing_support::writtenInstructions(g), std::vector<uint8_t>{});
    EXPECT_EQ(testing_support::writtenBytes(g), Bytes().i16(-1).zeros(8).append(record).data());
}

TEST_F(CompositeGlyphTest, EveryTruncationFailsInsideTheData) {
    Bytes records = instructedRecords();
    // The box is always whole, and the cut falls after each byte count from 0 to one short of the
    // full records. So it passes through flags, arguments, the scale, the instruction length and
    // the instructions themselves.
    for (size_t length = 0; length < records.size(); ++length) {
        OpenType::DataPointer data = testing_support::prefix(Bytes().zeros(8).append(records), 8 + length).pointer();
        std::string message = thrownMessage([&] { OpenType::CompositeGlyph(&font, "cut", {}, data); });
        // rfind() with position 0 tests for a prefix, since the rest of the message may vary with
        // the cut.
        EXPECT_EQ(message.rfind("Bounds checking error", 0), 0u) << length;
    }
}

// A component keeps its glyph once the font has given it: until then every
// use asks again, and fails while the font does not hold the glyph.
TEST_F(CompositeGlyphTest, AComponentFindsItsGlyphOnceTheFontHoldsIt) {
    auto component = util::make_counted<OpenType::OffsetComponent>(&font, glyphCount, 0, OpenType::Transform(),
                                                                   OpenType::Translation{0, 0});
    // The second round shows that a failed lookup is not remembered.
    for (int use = 0; use < 2; ++use) {
        std::string message = thrownMessage([&] { component->glyph(); });
        EXPECT_NE(message.find("Glyph index 14 out of bounds ( max 14)"), std::string::npos) << message;
    }
    // The added glyph takes the next free index, 14, which is the one the component names. The
    // font hands out the same object under both indices, hence the comparison of addresses.
    font.addGlyph(glyph(square));
    EXPECT_EQ(&component->glyph(), glyph(square).get());
    EXPECT_EQ(component->transformedPoints().numPoints(), 4u);
}

TEST_F(CompositeGlyphTest, NewGlyphSharesItsComponents) {
    auto component = util::make_counted<OpenType::OffsetComponent>(&font, square, 0x0204, OpenType::Transform(),
                                                                   OpenType::Translation{-30, 5});
    OpenType::ComponentList components = {component};
    OpenType::CompositeGlyph g("new", {700, 0}, components);
    ASSERT_EQ(g.components()->size(), 1u);
    // Compares addresses: the glyph holds the caller's component, not a copy of it.
    EXPECT_EQ(g.components()->front().get(), component.get());
    EXPECT_TRUE(g.boundsStale());
    EXPECT_FALSE(testing_support::writtenInstructions(g));
    // The second metric value is the left side bearing. The left edge is at -30 and the bearing is
    // 0, so the shift is -30.
    EXPECT_EQ(g.bearingShift(), -30);
    EXPECT_EQ(g.bounds(), BoundingBox({-30, 5, 70, 105}));

    OpenType::CompositeGlyph none("none", {0, 0}, OpenType::ComponentList{});
    // With no components there is no level to count, so the depth is 0 and not 1.
    EXPECT_EQ(none.componentDepth(), 0);
    EXPECT_TRUE(none.points().empty());
}

TEST_F(CompositeGlyphTest, TooManyPointsNameTheGlyphPrintably) {
    // One component repeated in the list is enough, because each entry counts its 4 points again.
    // In the name, the hex escape ends at the bracket, which is not a hex digit.
    auto square4 = util::make_counted<OpenType::OffsetComponent>(&font, square, 0, OpenType::Transform(),
                                                                 OpenType::Translation{0, 0});
    // 16,384 squares: 65,536 points, one more than a glyph can hold. The name
    // holds a line feed and the escape sequence that clears a terminal.
    OpenType::CompositeGlyph g("\n\x1B[2J", {0, 0}, OpenType::ComponentList(16384, square4));
    EXPECT_EQ(thrownMessage([&] { g.numPoints(); }), "Composite glyph \"\\x0A\\x1B[2J\" has more than 65535 points");
}

// Taken from the component boxes or from the assembled outline, the box is
// the assembled outline's; and it is known whether it is the box of the
// on-curve points, for the composites that use this one.
TEST_F(CompositeGlyphTest, TakesItsBoxFromComponentsMovedByOffsetsAlone) {
    OpenType::Transform half;
    half.xscale = half.yscale = 0x2000;
    struct Placed {
        uint16_t glyph;
        int16_t dx;
        int16_t dy;
        OpenType::Transform transform;
    };
    // The flag is true when the on-curve points alone give the same box. A bulge at (0, 200)
    // reaches y = 250 while its on-curve points stay at 200, so it is false; a bulge at (0, -20)
    // reaches 30, inside the square's 100, so it is true. At dx 16300 the right edge is 16400, and
    // twice that is 32800, beyond 32767; there false is expected even for the square, which has no
    // curves.
    struct Case {
        const char* name;
        std::vector<Placed> components;
        bool fromOnCurvePoints;
    } cases[] = {
        {"boxes of on-curve points moved", {{square, -30, 5, {}}, {triangle, 200, 0, {}}}, true},
        {"an empty glyph adds nothing", {{0, 500, 500, {}}, {square, 0, 0, {}}}, true},
        {"a point-matched composite with on-curve extremes", {{squareAndTriangle, 7, -3, {}}}, true},
        {"a curve leaving the box of its points", {{square, 0, 0, {}}, {bulge, 0, 200, {}}}, false},
        {"a curve moved to either side of zero", {{bulge, -140, -230, {}}, {bulge, 90, 30, {}}}, false},
        {"a curve within another glyph's on-curve box", {{square, 0, 0, {}}, {bulge, 0, -20, {}}}, true},
        {"a curve moved where sums of coordinates wrap", {{bulge, 16300, 0, {}}}, false},
        {"moved where sums of coordinates wrap", {{square, 16300, 0, {}}}, false},
        // Assembled, as every scaled component is.
        {"a scaled component", {{square, 0, 0, half}}, true},
        {"a scaled curve", {{bulge, 0, 0, half}}, false},
    };
    for (const Case& c : cases) {
        OpenType::ComponentList components;
        for (const Placed& placed : c.components)
            components.push_back(util::make_counted<OpenType::OffsetComponent>(
                &font, placed.glyph, 0, placed.transform, OpenType::Translation{placed.dx, placed.dy}));
        OpenType::CompositeGlyph g("new", {700, 0}, components);
        g.calculateBounds();
        // The expected box is taken from the assembled points, so a shortcut through the component
        // boxes is checked against the full calculation.
        EXPECT_EQ(g.bounds(), OpenType::outlineBounds(g.points())) << c.name;
        EXPECT_EQ(g.boundsFromOnCurvePoints(), c.fromOnCurvePoints) << c.name;
    }
    // Calculating through one handle and reading through another works because the font returns
    // the same glyph object each time.
    glyph(bulge)->calculateBounds();
    EXPECT_EQ(glyph(bulge)->bounds(), BoundingBox({0, 0, 100, 50}));
}

TEST_F(CompositeGlyphTest, ReportsItsFiguresToTheTables) {
    auto maxp = font.maxp(true);
    glyph(0)->updateMaxp(*maxp);
    EXPECT_EQ(maxp->maxComponentDepth(), 1);
    glyph(square)->updateMaxp(*maxp);
    glyph(squareAndTriangle)->updateMaxp(*maxp);
    glyph(withInstructions)->updateMaxp(*maxp);
    // Simple and composite glyphs feed separate maxima: the square gives 4 points and 1 contour,
    // while the composites give 7 and 2. Two composites of 7 points still leave 7, as the table
    // keeps the largest value and not a sum.
    EXPECT_EQ(maxp->maxPoints(), 4);
    EXPECT_EQ(maxp->maxContours(), 1);
    EXPECT_EQ(maxp->maxCompositePoints(), 7);
    EXPECT_EQ(maxp->maxCompositeContours(), 2);
    EXPECT_EQ(maxp->maxSizeOfInstructions(), 2);
    EXPECT_EQ(maxp->maxComponentElements(), 2);
    EXPECT_EQ(maxp->maxComponentDepth(), 2);

    auto head = font.head(true);
    glyph(nestedHalf)->updateHead(*head);
    EXPECT_EQ(head->xMax(), 111);
    EXPECT_EQ(head->yMax(), 121);

    auto hhea = font.hhea(true);
    glyph(0)->updateHhea(*hhea);
    EXPECT_EQ(hhea->advanceWidthMax(), 500);
    OpenType::GlyphPtr g = glyph(squareAndTriangle);
    // Set before updateHhea(), which reads it: advance 100 and left side bearing -20. With an
    // outline 202 wide, the right bearing is 100 + 20 - 202 = -82 and the extent is -20 + 202 =
    // 182. The smaller advance leaves the maximum at 500.
    g->setMetric({100, -20});
    g->updateHhea(*hhea);
    EXPECT_EQ(hhea->advanceWidthMax(), 500);
    EXPECT_EQ(hhea->minLeftSideBearing(), -20);
    EXPECT_EQ(hhea->minRightSideBearing(), 100 + 20 - 202);
    EXPECT_EQ(hhea->xMaxExtent(), -20 + 202);
}

}  // namespace
