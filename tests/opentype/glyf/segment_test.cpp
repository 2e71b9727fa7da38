#include "opentype/glyf/segment.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/glyph_points.h"

namespace {

using OpenType::BoundingBox;
using OpenType::Contour;
using OpenType::GlyphPoint;
using OpenType::Outline;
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
        EXPECT_EQ(OpenType::outlineBounds(Outline(c.contours)), c.expected) << c.name;
    }
}

TEST(OutlineBounds, EmptyOutlineIsAllZero) { EXPECT_EQ(OpenType::outlineBounds(Outline()), BoundingBox({0, 0, 0, 0})); }

// The kinds and points of the segments the walk forms on a contour.
std::vector<std::vector<GlyphPoint>> walk(const Contour& contour) {
    std::vector<std::vector<GlyphPoint>> segments;
    for (OpenType::SegmentIterator it(contour); !it.atEnd(); it.next()) {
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

}  // namespace
