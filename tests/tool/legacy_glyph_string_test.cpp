/*
 * Checks how a string of placed glyphs becomes one new glyph in the font, with a component per
 * glyph that has an outline. A test loads a small font, fills a string from code points, declares
 * the substitutions done, and then places marks by attachment or adjustment before building the
 * composite; positions and point numbers are examined after the substitutions, when the glyphs are
 * settled. A component is placed either by an offset, which adds up the advances before it, or by
 * matching a point of its own with one of the outlines before it.
 */
#include "tool/legacy_glyph_string.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "opentype/glyf/component.h"
#include "opentype/glyf/glyph.h"
#include "opentype/layout/anchor.h"
#include "support/data_files.h"
#include "support/outline_font.h"
#include "support/recording_font.h"

namespace {

using testing_support::Bytes;
using testing_support::GlyphSpec;

// Glyph i is mapped from code 0x41 + i - 1 (glyph 0 is .notdef).
class LegacyGlyphStringTest : public testing::Test {
protected:
    // The font is written out and read back, so the tests work on parsed glyphs. A spec gives the
    // number of points, the left edge of the outline, the advance and the left side bearing.
    void load(const std::vector<GlyphSpec>& specs) {
        testing_support::CodeMap mappings;
        for (uint16_t i = 1; i < specs.size(); ++i) mappings[0x40u + i] = i;
        font.read(testing_support::outlineFont(specs, mappings).write().c_str());
    }

    // The cast is unchecked and relies on the string holding LegacyGlyphElement objects; the index
    // must lie within the string.
    LegacyGlyphElement& element(LegacyGlyphString& string, size_t index) {
        return static_cast<LegacyGlyphElement&>(**std::next(string.elements().begin(), index));
    }

    OpenType::GlyphString::Iterator position(LegacyGlyphString& string, size_t index) {
        OpenType::GlyphString::Iterator it = string.begin(0);
        for (size_t i = 0; i < index; ++i) ++it;
        return it;
    }

    // The glyph must be a composite, as the result is a reference to its list. The ASSERT macros
    // need a function returning void, hence the EXPECT here.
    const OpenType::ComponentList& componentsOf(OpenType::GlyphId glyph) {
        const OpenType::ComponentList* components = font.glyph(glyph)->components();
        EXPECT_NE(components, nullptr);
        return *components;
    }

    // A negative point gives a format 1 anchor, with coordinates alone; otherwise format 2 adds
    // the contour point. Zero is a real point number, so it cannot stand for "none".
    static OpenType::Anchor anchor(int16_t x, int16_t y, int point = -1) {
        Bytes bytes;
        if (point < 0)
            bytes.u16(1).i16(x).i16(y);
        else
            bytes.u16(2).i16(x).i16(y).u16(static_cast<uint16_t>(point));
        return OpenType::readAnchor(bytes.pointer());
    }

    testing_support::RecordingFont font;
};

TEST_F(LegacyGlyphStringTest, BaseAndMarkBecomeOffsetComponents) {
    // .notdef, base (lsb 40, outline from 50: shift 10), mark (shift -5).
    load({{0, 0, 500, 0}, {4, 50, 1000, 40}, {3, 20, 0, 25}});
    LegacyGlyphString string(&font);
    string.fill({0x41, 0x42});
    string.substitutionsDone();
    element(string, 1).adjustPosition(120, 650, 0, 0);
    OpenType::GlyphId glyph = string.buildComposite("Amark");

    // The loaded glyphs are 0 to 2, so the composite is appended as 3.
    EXPECT_EQ(glyph, 3);
    EXPECT_EQ(font.glyph(glyph)->name(), util::shared_string("Amark"));
    EXPECT_EQ(font.glyph(glyph)->metric().advanceWidth, 1000);
    const OpenType::ComponentList& components = componentsOf(glyph);
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[0]->glyphIndex(), 1);
    // The base's advance of 1000 is the whole width of the string, so its component also carries
    // the 0x0200 bit, by which a composite takes over that component's metrics. The mark below
    // lacks it.
    EXPECT_EQ(components[0]->flags(), 0x0204u);
    EXPECT_EQ(components[0]->offset(), (OpenType::Translation{-10, 0}));
    EXPECT_EQ(components[1]->glyphIndex(), 2);
    EXPECT_EQ(components[1]->flags(), 0x0004u);
    // The adjustment counts from the mark's pen, which stands at 1000 after the base. Taking away
    // the mark's shift of -5 adds 5, giving 1125.
    EXPECT_EQ(components[1]->offset(), (OpenType::Translation{120 + 1000 + 5, 650}));
    // The side bearing is the composite's outline minimum: the base's 50 - 10.
    EXPECT_EQ(font.glyph(glyph)->metric().leftSideBearing, 40);
    EXPECT_TRUE(font.warnings.empty());
}

TEST_F(LegacyGlyphStringTest, ContourPointAnchorsGivePointMatching) {
    load({{0, 0, 500, 0}, {12, 0, 1000, 0}, {5, 0, 0, 0}});
    LegacyGlyphString string(&font);
    string.fill({0x41, 0x42});
    string.substitutionsDone();
    // The mark's anchor comes first, then the base's position and anchor. Both anchors name a
    // point that exists, 3 of 5 and 7 of 12, so the points are matched and the coordinates give no
    // offset.
    element(string, 1).attachTo(anchor(0, 650, 3), position(string, 0), anchor(250, 700, 7));
    EXPECT_EQ(element(string, 1).childPoint(), 3);
    EXPECT_EQ(element(string, 1).parentPoint(), 7);

    const OpenType::ComponentList& components = componentsOf(string.buildComposite("x"));
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[1]->parentPoint(), 7);
    EXPECT_EQ(components[1]->childPoint(), 3);
    EXPECT_EQ(components[1]->flags(), 0x0004u);
}

TEST_F(LegacyGlyphStringTest, ParentPointCountsThePointsBeforeTheBase) {
    // Two bases of 12 points; the mark attaches to the second one.
    load({{0, 0, 500, 0}, {12, 0, 500, 0}, {5, 0, 0, 0}});
    LegacyGlyphString string(&font);
    string.fill({0x41, 0x41, 0x42});
    string.substitutionsDone();
    element(string, 2).attachTo(anchor(0, 0, 1), position(string, 1), anchor(0, 0, 7));
    // Point matching numbers the points through all the components placed before. The first base
    // takes 0 to 11, so point 7 of the second is 19.
    EXPECT_EQ(element(string, 2).parentPoint(), 12 + 7);
}

TEST_F(LegacyGlyphStringTest, OneContourPointAnchorOrALaterAdjustmentFallsBackToAnOffset) {
    load({{0, 0, 500, 0}, {12, 0, 500, 0}, {5, 0, 0, 0}});
    // Matching needs a point on both sides, so the first two cases, with one each, use the
    // coordinates. The third has both, but a matched point could not express the later adjustment.
    struct Case {
        int markPoint;
        int basePoint;
        bool adjustAfter;
    } cases[] = {{3, -1, false}, {-1, 7, false}, {3, 7, true}};
    for (const Case& c : cases) {
        LegacyGlyphString string(&font);
        string.fill({0x41, 0x42});
        string.substitutionsDone();
        element(string, 1).attachTo(anchor(0, 650, c.markPoint), position(string, 0), anchor(250, 700, c.basePoint));
        if (c.adjustAfter) element(string, 1).adjustPosition(30, 40, 0, 0);
        EXPECT_EQ(element(string, 1).childPoint(), LegacyGlyphElement::noPoint);
        EXPECT_EQ(element(string, 1).parentPoint(), LegacyGlyphElement::noPoint);
        const OpenType::ComponentList& components = componentsOf(string.buildComposite("x"));
        ASSERT_EQ(components.size(), 2u);
        // Attachment puts the mark at 250 - 0 and 700 - 650, that is (250, 50), which is -250 from
        // its pen at 500. The adjustment replaces that offset instead of adding to it: x is 530,
        // and y is 40, not 90.
        OpenType::Translation expected =
            c.adjustAfter ? OpenType::Translation{30 + 500, 40} : OpenType::Translation{250 - 500 + 500, 50};
        EXPECT_EQ(components[1]->offset(), expected) << c.markPoint << " " << c.basePoint;
        EXPECT_EQ(components[1]->parentPoint(), -1);
    }
}

TEST_F(LegacyGlyphStringTest, AnAttachmentPointBeyondTheMarkFailsNamingTheFont) {
    load({{0, 0, 500, 0}, {12, 0, 1000, 0}, {5, 0, 0, 0}});
    LegacyGlyphString string(&font);
    string.fill({0x41, 0x42});
    string.substitutionsDone();
    // The mark's points are 0 to 4, so 5 is the first number out of range. Attaching accepts it;
    // the error comes when the composite is built.
    element(string, 1).attachTo(anchor(0, 650, 5), position(string, 0), anchor(250, 700, 7));
    std::string fontName(font.fileName().begin(), font.fileName().end());
    EXPECT_EQ(testing_support::readingError([&] { string.buildComposite("x"); }),
              "Font \"" + fontName +
                  "\", calculating points positions: New glyph attachment point 5 too large in composite glyph.");
    // The failed build leaves no new glyph behind.
    EXPECT_EQ(font.numGlyphs(), 3);
}

TEST_F(LegacyGlyphStringTest, AllEmptyGlyphsGiveAnEmptyGlyphWithTheTotalAdvance) {
    load({{0, 0, 500, 0}, {0, 0, 300, 0}, {0, 0, 200, 0}});
    LegacyGlyphString string(&font);
    string.fill({0x41, 0x42});
    string.substitutionsDone();
    OpenType::GlyphId glyph = string.buildComposite("space2");
    EXPECT_TRUE(font.glyph(glyph)->isEmpty());
    // With no outline to refer to, the result is a plain empty glyph; its advance is 300 + 200.
    EXPECT_EQ(font.glyph(glyph)->metric(), (OpenType::HorizontalMetric{500, 0}));
}

TEST_F(LegacyGlyphStringTest, NoGlyphCarryingTheWholeWidthMeansNoMetricsGlyph) {
    load({{0, 0, 500, 0}, {4, 0, 500, 0}});
    LegacyGlyphString string(&font);
    string.fill({0x41, 0x41});
    string.substitutionsDone();
    OpenType::GlyphId glyph = string.buildComposite("AA");
    const OpenType::ComponentList& components = componentsOf(glyph);
    ASSERT_EQ(components.size(), 2u);
    // Each glyph is 500 wide and the string 1000, so neither can supply the metrics and the 0x0200
    // bit stays clear.
    EXPECT_EQ(components[0]->flags(), 0x0004u);
    EXPECT_EQ(components[1]->flags(), 0x0004u);
    EXPECT_EQ(components[1]->offset(), (OpenType::Translation{500, 0}));
    EXPECT_EQ(font.glyph(glyph)->metric().advanceWidth, 1000);
}

TEST_F(LegacyGlyphStringTest, EmptyBlankGivesNoComponentButItsAdvance) {
    // The compatibility decomposition of U+00A8: blank, then the mark.
    load({{0, 0, 500, 0}, {0, 0, 600, 0}, {3, 20, 0, 20}});
    LegacyGlyphString string(&font);
    string.fill({0x41, 0x42});
    string.substitutionsDone();
    OpenType::GlyphId glyph = string.buildComposite("dieresis");
    const OpenType::ComponentList& components = componentsOf(glyph);
    // The blank has no outline and is left out, but its advance still moves the mark's pen to 600
    // and sets the width of the composite.
    ASSERT_EQ(components.size(), 1u);
    EXPECT_EQ(components[0]->offset(), (OpenType::Translation{600, 0}));
    EXPECT_EQ(font.glyph(glyph)->metric().advanceWidth, 600);
}

TEST_F(LegacyGlyphStringTest, FirstPointsCountTheOutlinePointsBefore) {
    load({{0, 0, 500, 0}, {12, 0, 1000, 0}, {5, 0, 0, 0}, {0, 0, 0, 0}});
    LegacyGlyphString string(&font);
    string.fill({0x41, 0x43, 0x42, 0x42});
    string.substitutionsDone();
    // The glyphs have 12, 0, 5 and 5 points. The empty one adds nothing, so the glyph after it
    // starts at the same number, 12, and the last at 12 + 5.
    EXPECT_EQ(element(string, 0).firstPoint(), 0);
    EXPECT_EQ(element(string, 1).firstPoint(), 12);
    EXPECT_EQ(element(string, 2).firstPoint(), 12);
    EXPECT_EQ(element(string, 3).firstPoint(), 17);
}

}  // namespace
