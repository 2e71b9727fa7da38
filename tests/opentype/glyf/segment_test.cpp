#include "opentype/glyf/segment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "support/glyph_points.h"

namespace {

using OpenType::BoundingBox;
using OpenType::GlyphPoint;
using OpenType::Outline;
using OpenType::OutlineBox;
using OpenType::PlacedBoxes;
using testing_support::Contour;
using testing_support::off;
using testing_support::on;

struct BoundsCase {
    const char* name;
    std::vector<Contour> contours;
    BoundingBox expected;
};

TEST(OutlineBounds, CurveExtremesInIntegerArithmetic) {
    const BoundsCase cases[] = {
        {"square of lines", {{on(0, 0), on(0, 100), on(100, 100), on(100, 0)}}, {0, 0, 100, 100}},
        // (0*0 - 100*100) / (0 - 200 + 0) = 50, not the control point's 100.
        {"y extreme of a quadratic", {{on(0, 0), off(50, 100), on(100, 0)}}, {0, 0, 100, 50}},
        // (0*50 - 100*100) / (0 - 200 + 50) = 66.67, truncated.
        {"x extreme truncated", {{on(0, 0), off(100, 50), on(50, 100)}}, {0, 0, 66, 100}},
        // Four off-curve corners: the curves pass through the edge midpoints.
        {"circle of off-curve points", {{off(0, 0), off(0, 100), off(100, 100), off(100, 0)}}, {0, 0, 100, 100}},
        // Off-curve points on the axes: each curve peaks at 75, halfway
        // between its implied end points (50) and its control point (100).
        {"diamond of off-curve points", {{off(0, 100), off(100, 0), off(0, -100), off(-100, 0)}}, {-75, -75, 75, 75}},
        {"one point", {{on(7, -3)}}, {7, -3, 7, -3}},
        {"one off-curve point", {{off(7, -3)}}, {7, -3, 7, -3}},
        // No interior extreme: the end points bound the curve.
        {"quadratic ending left of its start", {{on(80, 0), off(50, 10), on(20, 20)}}, {20, 0, 80, 20}},
        // On P, off Q: the single quadratic (P, Q, P), extreme at (P + Q) / 2.
        {"two-point contour", {{on(0, 0), off(0, 100)}}, {0, 0, 0, 50}},
        {"empty contour", {{}, {on(1, 2)}}, {1, 2, 1, 2}},
        {"several contours", {{on(0, 0), on(10, 10)}, {on(-5, 20), on(3, 4)}}, {-5, 0, 10, 20}},
        // Every off-curve point within the box of the on-curve points.
        {"on-curve extremes",
         {{on(0, 0), off(10, 50), on(0, 100), on(100, 100), off(90, 50), on(100, 0)}},
         {0, 0, 100, 100}},
        {"off-curve points within another contour's box",
         {{on(0, 0), on(0, 100), on(100, 100), on(100, 0)}, {off(10, 10), off(10, 90), off(90, 90), off(90, 10)}},
         {0, 0, 100, 100}},
        // 30000 + 20000 wraps: the implied point between the two off-curve
        // points lies at x = -7768, outside the box of the on-curve points.
        {"wrapping midpoint",
         {{on(0, 0), on(30000, 0), off(30000, 100), off(20000, 100), on(0, 100)}},
         {-7768, 0, 30000, 100}},
    };
    for (const BoundsCase& c : cases) {
        EXPECT_EQ(OpenType::outlineBounds(testing_support::outlineOf(c.contours)), c.expected) << c.name;
    }
}

TEST(OutlineBounds, EmptyOutlineIsAllZero) { EXPECT_EQ(OpenType::outlineBounds(Outline()), BoundingBox({0, 0, 0, 0})); }

// The kinds and points of the segments the walk forms on a contour.
std::vector<std::vector<GlyphPoint>> walk(const Contour& contour) {
    std::vector<std::vector<GlyphPoint>> segments;
    for (OpenType::SegmentIterator it(contour.data(), contour.size()); !it.atEnd(); it.next()) {
        it.withSegment([&segments](const OpenType::Segment& segment) {
            if (auto* curve = dynamic_cast<const OpenType::QuadraticSegment*>(&segment))
                segments.push_back({curve->start(), curve->control(), curve->end()});
            else if (dynamic_cast<const OpenType::LineSegment*>(&segment))
                segments.push_back({segment.start(), segment.end()});
            else
                segments.push_back({segment.start()});
        });
    }
    return segments;
}

TEST(SegmentIterator, StopsOnceOnEveryOnCurvePointAndImpliedMidpoint) {
    // Off-curve first point after an on-curve last point: the walk starts at
    // the second point, and the off-curve pair implies the midpoint (-1, 5).
    Contour contour = {off(0, 10), off(-3, 0), on(20, 0)};
    std::vector<std::vector<GlyphPoint>> expected = {
        {on(-1, 5), off(-3, 0), on(20, 0)},
        {on(20, 0), off(0, 10), on(-1, 5)},
    };
    EXPECT_EQ(walk(contour), expected);

    Contour mixed = {on(0, 0), on(10, 0), off(10, 10), on(0, 10)};
    std::vector<std::vector<GlyphPoint>> mixedExpected = {
        {on(0, 0), on(10, 0)},
        {on(10, 0), off(10, 10), on(0, 10)},
        {on(0, 10), on(0, 0)},
    };
    EXPECT_EQ(walk(mixed), mixedExpected);

    std::vector<std::vector<GlyphPoint>> pair = {{on(0, 0), off(0, 100), on(0, 0)}};
    EXPECT_EQ(walk({on(0, 0), off(0, 100)}), pair);
    EXPECT_EQ(walk({off(4, 4)}), std::vector<std::vector<GlyphPoint>>{{off(4, 4)}});
}

TEST(Midpoint, SumsWrapAndHalvesTruncateTowardZero) {
    EXPECT_EQ(OpenType::midpoint(off(-1, 3), off(-2, 0)), on(-1, 1));
    // 30000 + 30000 wraps to -5536 before halving.
    EXPECT_EQ(OpenType::midpoint(off(30000, 0), off(30000, 0)), on(-2768, 0));
}

// The box outlineBox gives for the outline moved by (dx, dy), wrapping as
// placing a component does.
OutlineBox walkedMovedBox(const Outline& outline, int16_t dx, int16_t dy) {
    Outline moved = outline;
    moved.translate(dx, dy);
    return OpenType::outlineBox(moved);
}

std::optional<PlacedBoxes> extremesMovedBoxes(const Outline& outline, int16_t originX, int16_t originY, int16_t dx,
                                              int16_t dy) {
    std::optional<OpenType::OutlineExtremes> extremes = OpenType::outlineExtremes(outline, originX, originY);
    if (!extremes) return std::nullopt;
    return OpenType::movedBoxes(*extremes, dx, dy);
}

// Random contours of random kinds of points, centred on a random place: near
// zero, so that moves flip the signs of extremes and midpoints, or near the
// 16-bit limits.
class OutlineGenerator {
public:
    explicit OutlineGenerator(uint32_t seed) : random_(seed) {}

    Outline outline() {
        int32_t spread = pick(0, 2) == 0 ? 3 : pick(0, 1) == 0 ? 60 : 4000;
        int32_t centreX = centre() + pick(-spread, spread);
        int32_t centreY = centre() + pick(-spread, spread);
        std::vector<Contour> contours(static_cast<size_t>(pick(1, 3)));
        for (Contour& contour : contours) {
            int32_t count = pick(0, 7);
            for (int32_t i = 0; i < count; ++i)
                contour.push_back(
                    {clamp(centreX + pick(-spread, spread)), clamp(centreY + pick(-spread, spread)), pick(0, 2) == 0});
        }
        return testing_support::outlineOf(contours);
    }
    // Mostly small moves that cross zero, some large ones toward the limits.
    int16_t offset() { return clamp(pick(0, 7) == 0 ? pick(-32768, 32767) : pick(-300, 300)); }

private:
    int32_t centre() {
        const int32_t nearLimits[] = {-16384, 16383, -32000, 32000};
        return pick(0, 5) == 0 ? nearLimits[pick(0, 3)] : 0;
    }
    int32_t pick(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random_); }
    static int16_t clamp(int32_t value) { return static_cast<int16_t>(std::max(-32768, std::min(32767, value))); }

    std::mt19937 random_;
};

// Wherever the extremes gives a moved box, it is the box of walking the moved
// outline, and it says alike whether that is the box of the on-curve points.
TEST(OutlineExtremes, MovedBoxesAreTheMovedOutlinesBoxes) {
    OutlineGenerator generate(20);
    int given = 0;
    int refused = 0;
    for (int round = 0; round < 20000; ++round) {
        Outline outline = generate.outline();
        int16_t originX = round % 2 == 0 ? 0 : generate.offset();
        int16_t originY = round % 2 == 0 ? 0 : generate.offset();
        int16_t dx = generate.offset();
        int16_t dy = generate.offset();
        std::optional<PlacedBoxes> boxes = extremesMovedBoxes(outline, originX, originY, dx, dy);
        if (!boxes) {
            ++refused;
            continue;
        }
        ++given;
        OutlineBox walked = walkedMovedBox(outline, dx, dy);
        OutlineBox fromExtremes = boxes->outlineBox();
        ASSERT_EQ(fromExtremes.box, walked.box) << round;
        ASSERT_EQ(fromExtremes.fromOnCurvePoints, walked.fromOnCurvePoints) << round;
    }
    // Both sides are exercised: the generator is no trivial one.
    EXPECT_GT(given, 5000);
    EXPECT_GT(refused, 5000);
}

// Outlines moved together have the box of their moved boxes together.
TEST(OutlineExtremes, BoxesOfOutlinesLaidTogetherAreTheirOutlinesBox) {
    OutlineGenerator generate(7);
    int given = 0;
    for (int round = 0; round < 20000; ++round) {
        Outline built;
        PlacedBoxes together;
        bool known = true;
        for (int part = 0; part < 3; ++part) {
            Outline outline = generate.outline();
            int16_t dx = generate.offset();
            int16_t dy = generate.offset();
            built.append(outline, dx, dy);
            std::optional<PlacedBoxes> boxes = extremesMovedBoxes(outline, 0, 0, dx, dy);
            if (boxes) together.include(*boxes);
            known = known && boxes;
        }
        if (!known) continue;
        ++given;
        OutlineBox walked = OpenType::outlineBox(built);
        ASSERT_EQ(together.outlineBox().box, walked.box) << round;
        ASSERT_EQ(together.outlineBox().fromOnCurvePoints, walked.fromOnCurvePoints) << round;
    }
    EXPECT_GT(given, 500);
}

TEST(OutlineExtremes, RefusesMovesItCannotFollowExactly) {
    struct Case {
        const char* name;
        Contour contour;
        int16_t dx;
        int16_t dy;
        // Null when the extremes worked out unmoved refuses the move.
        std::optional<BoundingBox> expected;
        // Whether the moved points stay within the limit, so that a extremes
        // worked out at the move itself follows it.
        bool withinLimit;
    };
    const Case cases[] = {
        // (0*1 - 3*3) / (0 - 6 + 1) = 1.8: truncated to 1 here, but moved by
        // -5 the extreme -3.2 truncates to -3, not 1 - 5.
        {"curve extreme crossing zero", {on(0, 0), off(3, 0), on(1, 1)}, -5, 0, BoundingBox{-5, 0, -3, 1}, true},
        {"curve extreme moved along", {on(0, 0), off(3, 0), on(1, 1)}, 5, 7, BoundingBox{5, 7, 6, 8}, true},
        // The implied point between (-1, 0) and (0, 0) lies at -0.5, 0 once
        // truncated; moved by 3 it lies at 2.5, 2 once truncated, not 3.
        {"odd midpoint crossing zero", {off(-1, 0), off(0, 0), off(0, 9)}, 3, 0, std::nullopt, true},
        {"odd midpoint on its side", {off(-1, 0), off(0, 0), off(0, 9)}, -3, 0, BoundingBox{-3, 0, -3, 6}, true},
        {"moved beyond the limit", {on(16000, 0), on(16300, 0)}, 84, 0, std::nullopt, false},
        {"moved up to the limit", {on(16000, 0), on(16300, 0)}, 83, 0, BoundingBox{16083, 0, 16383, 0}, true},
    };
    for (const Case& c : cases) {
        Outline outline = testing_support::outlineOf({c.contour});
        std::optional<PlacedBoxes> boxes = extremesMovedBoxes(outline, 0, 0, c.dx, c.dy);
        ASSERT_EQ(boxes.has_value(), c.expected.has_value()) << c.name;
        if (boxes) {
            EXPECT_EQ(boxes->box, *c.expected) << c.name;
        }
        std::optional<PlacedBoxes> atMove = extremesMovedBoxes(outline, c.dx, c.dy, c.dx, c.dy);
        ASSERT_EQ(atMove.has_value(), c.withinLimit) << c.name;
        if (atMove) {
            EXPECT_EQ(atMove->box, walkedMovedBox(outline, c.dx, c.dy).box) << c.name;
        }
    }
    EXPECT_FALSE(OpenType::outlineExtremes(Outline(), 0, 0));
    EXPECT_FALSE(OpenType::outlineExtremes(testing_support::outlineOf({{}}), 0, 0));
}

}  // namespace
