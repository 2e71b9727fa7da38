/*
 * Checks that an Outline behaves as a value: points are numbered through all contours, and
 * changing one outline leaves its copies and sources as they were. The append tests cover the
 * cases where sharing storage could go wrong, namely appending an outline to itself, to an empty
 * one, and by move.
 */
#include "opentype/glyf/outline.h"

#include <gtest/gtest.h>

#include <utility>

#include "support/glyph_points.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::GlyphPoint;
using OpenType::Outline;
using testing_support::thrownMessage;

// Contours of three and two points, so the second one starts at point 3.
Outline twoContours() {
    return testing_support::outlineOf({{{0, 0, true}, {1, 0, true}, {2, 0, false}}, {{10, 10, true}, {11, 10, true}}});
}

TEST(Outline, NumbersPointsAcrossContours) {
    Outline outline = twoContours();
    EXPECT_EQ(outline.numPoints(), 5u);
    EXPECT_EQ(outline.point(2), (GlyphPoint{2, 0, false}));
    EXPECT_EQ(outline.point(3), (GlyphPoint{10, 10, true}));
    EXPECT_EQ(outline.point(4), (GlyphPoint{11, 10, true}));
    EXPECT_EQ(thrownMessage([&] { outline.point(5); }), "Invalid contour point index");
    EXPECT_EQ(thrownMessage([] { Outline().point(0); }), "Invalid contour point index");
}

TEST(Outline, ChangingACopyLeavesTheOriginal) {
    Outline original = twoContours();
    Outline moved = original;
    moved.translate(5, -5);
    Outline edited = original;
    // The index counts through all contours, as point() does, so 3 is the first point of the
    // second contour.
    edited.modifiablePoints()[3].x = 99;
    EXPECT_EQ(original.point(3), (GlyphPoint{10, 10, true}));
    EXPECT_EQ(moved.point(3), (GlyphPoint{15, 5, true}));
    EXPECT_EQ(edited.point(3), (GlyphPoint{99, 10, true}));
}

TEST(Outline, TranslateWrapsAtSixteenBits) {
    Outline outline = testing_support::outlineOf({{{32767, -32768, true}}});
    // Each coordinate crosses a different end of the 16-bit range: 32767 + 1 gives -32768, and
    // -32768 - 1 gives 32767.
    outline.translate(1, -1);
    EXPECT_EQ(outline.point(0), (GlyphPoint{-32768, 32767, true}));
}

TEST(Outline, AppendCopiesTheOtherContours) {
    Outline outline = twoContours();
    Outline other = testing_support::outlineOf({{{7, 7, false}}});
    outline.append(other);
    // Appending to itself must copy just the three contours and six points present at the start.
    // That doubles them to six and twelve, so point 11 repeats point 5.
    outline.append(outline);
    EXPECT_EQ(outline.numContours(), 6u);
    EXPECT_EQ(outline.point(5), (GlyphPoint{7, 7, false}));
    EXPECT_EQ(outline.point(11), (GlyphPoint{7, 7, false}));
    outline.modifiablePoints()[5].x = 0;
    EXPECT_EQ(other.point(0), (GlyphPoint{7, 7, false}));

    Outline empty;
    empty.append(other);
    // An empty outline could simply adopt the other's points, so the move must not reach back into
    // them.
    empty.translate(1, 1);
    EXPECT_EQ(other.point(0), (GlyphPoint{7, 7, false}));
    EXPECT_EQ(empty.point(0), (GlyphPoint{8, 8, false}));
}

TEST(Outline, AppendTakesOverOnlyAListNothingElseHolds) {
    Outline kept = testing_support::outlineOf({{{7, 7, false}}});
    Outline sharing = kept;
    Outline outline = twoContours();
    // The moved outline still shares its points with kept, so they have to be copied; emptying
    // them would strip kept too. The temporary appended next has no other holder.
    outline.append(std::move(sharing));
    outline.append(testing_support::outlineOf({{{8, 8, true}}}));
    EXPECT_EQ(outline.numContours(), 4u);
    EXPECT_EQ(outline.point(5), (GlyphPoint{7, 7, false}));
    EXPECT_EQ(outline.point(6), (GlyphPoint{8, 8, true}));
    EXPECT_EQ(kept.numPoints(), 1u);
    EXPECT_EQ(kept.point(0), (GlyphPoint{7, 7, false}));
}

}  // namespace
