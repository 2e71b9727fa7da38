/*
 * Reads a small variable font in full layout mode and checks how far advances, outline points,
 * device values and positioned glyphs move along its one axis, then adds composites, records their
 * variations, writes the font and reads the entries back. The shared fixture loads the font and
 * learns the id of its single region, and expected values are built as deltas in that region.
 * Glyph 1 varies and glyph 2 does not, so each check can tell a varying glyph from a still one.
 * The 'gvar' and 'HVAR' data disagree on purpose about glyph 1's advance, 8 against 12, which
 * shows which table was used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opentype/font/font.h"
#include "opentype/glyf/composite_glyph.h"
#include "opentype/glyf/glyph.h"
#include "opentype/layout/anchor.h"
#include "opentype/layout/glyph_string.h"
#include "opentype/tables/gvar_table.h"
#include "opentype/tables/metrics_variations_table.h"
#include "support/font_builder.h"
#include "support/glyph_count_tables.h"
#include "support/gpos_fixtures.h"
#include "support/layout_tables.h"
#include "support/outline_font.h"
#include "support/recording_font.h"
#include "support/variation_tables.h"

// How a variable font's glyphs and layout vary, as full layout mode follows
// them, and the entries the added glyphs get.

namespace {

using OpenType::VariationDeltas;
using OpenType::VariationVector;
using testing_support::Bytes;
using testing_support::ItemData;
using testing_support::RecordingFont;

// One axis; one region, the axis up to its maximum, for every table.
const std::vector<std::vector<testing_support::Span>> bold = {{{0, 0x4000, 0x4000}}};

// Glyph 1, the base (points at x 0, 10, 20, 30): shared tuple 0 (peak 1)
// moves points 0 and 2 by 10 and 30 and the advance phantom point by 8; the
// others are inferred along the contour.
const Bytes baseVariations = Bytes()
                                 .u16(1)
                                 .u16(8)
                                 .u16(10)
                                 .u16(0x2000)
                                 .append({3, 0x02, 0, 2, 3})  // points 0, 2, 5
                                 .append({0x02, 10, 30, 8})   // x
                                 .u8(0x82);                   // y: none

// Glyph 1's advance grows by 12, glyph 2's not, through the advance mapping.
const Bytes hvar =
    testing_support::hvarBytes(testing_support::itemVariationStoreBytes(bold, {ItemData{{0}, 0, {{0}, {7}, {12}}}}),
                               testing_support::deltaSetIndexMapBytes({0x0, 0x2, 0x0}));
// Version 1.3 with a store alone.
const Bytes gdef = Bytes()
                       .u32(0x00010003)
                       .zeros(10)
                       .u32(18)
                       .append(testing_support::itemVariationStoreBytes(bold, {ItemData{{0}, 1, {{5}, {-900}}}}));

// Three glyphs: an empty one, a base of four points with advance 600 at code 0x41, and a mark with
// advance 0 at code 0x301. The 'gvar' offsets give data to glyph 1 alone. The 'HVAR' mapping sends
// glyph 1 to delta set 2, worth 12, and glyphs 0 and 2 to delta set 0, worth 0; the 7 in delta set
// 1 is reached by no glyph. A test can pass another 'HVAR' table, which is ignored when withHvar
// is false.
testing_support::FontBuilder variableFont(bool withHvar, const Bytes& hvarTable = hvar) {
    testing_support::FontBuilder builder =
        testing_support::outlineFont({{0, 0, 500, 0}, {4, 0, 600, 0}, {4, 0, 0, 0}}, {{0x41, 1}, {0x301, 2}})
            .table("fvar", Bytes().u32(0x00010000))
            .table("gvar", testing_support::gvarBytes({0, 0, 18, 18}, baseVariations, false))
            .table("GDEF", gdef);
    if (withHvar) builder.table("HVAR", hvarTable);
    return builder;
}

// Supplies each test with a newly read font, so glyphs added or variations recorded in one test do
// not reach the next.
class FontVariations : public testing::Test {
protected:
    void SetUp() override {
        font.read(variableFont(true).write().c_str());
        // A failed assertion in SetUp keeps the test body from running, so the tests can rely on
        // variations being followed and on the region id being set.
        ASSERT_TRUE(font.tracksVariations());
        // The font numbers its regions itself, so the id is taken from a value known to vary:
        // glyph 1's advance has one entry, a pair of region and delta.
        region = font.advanceVariation(1).entries().at(0).first;
    }

    // The expected value for something that moves by this delta at the axis maximum. For things
    // that do not vary the tests compare with an empty set of deltas instead of passing 0 here.
    VariationDeltas in(int32_t delta) const {
        VariationDeltas deltas;
        deltas.add(region, delta);
        return deltas;
    }

    RecordingFont font{OpenType::LayoutMode::full};
    uint32_t region = 0;
};

// Point 1 lies at x 10, halfway between point 0 at x 0, which moves by 10, and point 2 at x 20,
// which moves by 30, so it moves by 10 + (30 - 10) / 2 = 20. Point 3 at x 30 lies outside that
// span and takes the 30 of point 2, the nearer one.
TEST_F(FontVariations, PointsTheVariationsLeaveOutMoveWithTheirNeighbours) {
    EXPECT_EQ(font.pointVariation(1, 0).x, in(10));
    // Between points 0 and 2: interpolated; beyond both: as the nearer one.
    EXPECT_EQ(font.pointVariation(1, 1).x, in(20));
    EXPECT_EQ(font.pointVariation(1, 3).x, in(30));
    EXPECT_TRUE(font.pointVariation(1, 3).y.empty());
    // Glyph 2 has no 'gvar' data. For glyph 1 the data names the phantom point of the advance but
    // not the one at the origin, so its bearing does not shift.
    EXPECT_TRUE(font.pointVariation(2, 0).x.empty());
    EXPECT_TRUE(font.bearingShiftVariation(1).empty());
    EXPECT_TRUE(font.warnings.empty());
}

TEST_F(FontVariations, AdvancesAndDevicesFollowTheirDeltaSets) {
    // The value is the 12 from 'HVAR' and not the 8 that 'gvar' gives the phantom point: the
    // metrics table takes precedence where it is present.
    EXPECT_EQ(font.advanceVariation(1), in(12));
    EXPECT_TRUE(font.advanceVariation(2).empty());
    // The index holds the outer number in its upper 16 bits and the inner one in the lower, so
    // 0x00001 is delta set (0, 1) of the 'GDEF' store, whose value is -900.
    EXPECT_EQ(font.deviceVariation(0x00001), in(-900));
    EXPECT_TRUE(font.deviceVariation(OpenType::Anchor::noVariation).empty());
}

// With no 'HVAR' table the advance falls back to the phantom point, which 'gvar' moves by 8. Glyph
// 2, without data there, has an advance that stays put.
TEST_F(FontVariations, WithoutHvarAdvancesComeFromThePhantomPoints) {
    RecordingFont plain{OpenType::LayoutMode::full};
    plain.read(variableFont(false).write().c_str());
    ASSERT_TRUE(plain.tracksVariations());
    EXPECT_EQ(plain.advanceVariation(1), in(8));
    EXPECT_TRUE(plain.advanceVariation(2).empty());
}

// The item data refers to region 1, but the store has only region 0. Reading still succeeds and
// the font can be extended and written; it merely stops following variations. The single warning
// must cover reading, adding and writing together.
TEST_F(FontVariations, AStoreThatCannotBeReadLeavesTheDefaultInstanceWithOneWarning) {
    // Delta sets of a region the store does not have.
    Bytes damaged =
        testing_support::hvarBytes(testing_support::itemVariationStoreBytes(bold, {ItemData{{1}, 0, {{1}}}}), Bytes());
    RecordingFont plain{OpenType::LayoutMode::full};
    plain.read(variableFont(true, damaged).write().c_str());
    EXPECT_FALSE(plain.tracksVariations());
    plain.addGlyph(util::make_counted<OpenType::Glyph>("space", OpenType::HorizontalMetric{500, 0}));
    plain.write((testing_support::temporaryDirectory() + "/written.ttf").c_str());
    // Asserted, not just expected, since the lines after it index the first warning.
    ASSERT_EQ(plain.warnings.size(), 1u);
    EXPECT_NE(plain.warnings[0].find("New glyphs will be right at the default instance only"), std::string::npos)
        << plain.warnings[0];
}

// Attaches contour point 1 of the mark to contour point 1 of the base. The base point moves by 20
// and the mark's own point not at all. As the mark's offset counts from the pen, which the base's
// advance moves by 12, the offset must vary by 20 - 12 = 8.
TEST_F(FontVariations, AMarkOnAContourPointMovesWithThePoint) {
    OpenType::GlyphString string(&font);
    string.fill({0x41, 0x301});
    OpenType::GlyphString::Iterator base = string.begin(0);
    OpenType::GlyphString::Iterator mark = base;
    ++mark;
    mark->attachTo(OpenType::Anchor(0, 0, 1), base, OpenType::Anchor(10, 0, 1));
    // Turns the recorded attachment into an offset; the offset variation checked next is a result
    // of this step.
    string.resolveAttachments();
    // On the base's point 1, less the pen's move past the base.
    EXPECT_EQ(mark->offsetVariation().x, in(20 - 12));
    EXPECT_TRUE(mark->offsetVariation().y.empty());
    // Its own advance does not vary.
    EXPECT_TRUE(mark->advanceVariation().empty());
}

// A variation index table naming delta set (0, inner) of the GDEF store:
// 5 for inner 0, -900 for inner 1.
Bytes deltaSet(uint16_t inner) { return Bytes().u16(0).u16(inner).u16(0x8000); }

// An anchor at (0, 0) of format 3, the one with device tables. Only the x device is given and the
// y offset is 0, meaning none, so the variation is purely horizontal.
Bytes deviceAnchor(uint16_t inner) {
    return testing_support::OffsetBytes().u16(3).u16(0).u16(0).offset(deltaSet(inner)).u16(0).bytes();
}

TEST_F(FontVariations, PositionsVaryByTheDeviceTablesOfTheRecordsThatApply) {
    using testing_support::OffsetBytes;
    // Glyph 1 then glyph 2; in each subtable the record that applies names
    // delta set (0, 1), one before it (0, 0). Value format 0x0044: an x
    // advance and its device table.
    Bytes singles = OffsetBytes()
                        .u16(2)
                        .offset(testing_support::coverageBytes({1, 2}))
                        .u16(0x0044)
                        .u16(2)
                        .u16(0)
                        .offset(deltaSet(0))
                        .u16(0)
                        .offset(deltaSet(1))
                        .bytes();
    // Two records, for second glyphs 1 and 2, each with an x advance of 0 and a device table. Only
    // the record for glyph 2 fits the text, so -900 must be used; picking the first record would
    // give 5. The subtable built from this set applies the value to the second glyph of the pair,
    // as its first value format is 0.
    Bytes pairSet = OffsetBytes().u16(2).u16(1).u16(0).offset(deltaSet(0)).u16(2).u16(0).offset(deltaSet(1)).bytes();
    Bytes glyphPairs = OffsetBytes()
                           .u16(1)
                           .offset(testing_support::coverageBytes({1}))
                           .u16(0)
                           .u16(0x0044)
                           .u16(1)
                           .offset(pairSet)
                           .bytes();
    // A named object and not one chained expression, because the records are appended in a loop
    // further down.
    OffsetBytes classPairs;
    classPairs.u16(2)
        .offset(testing_support::coverageBytes({1}))
        .u16(0x0044)
        .u16(0)
        .offset(testing_support::classDefFormat2({{1, 1, 1}}))
        .offset(testing_support::classDefFormat2({{2, 2, 1}}))
        .u16(2)
        .u16(2);
    // The records run by first class, then second class: (0, 0), (0, 1), (1, 0), (1, 1). Glyph 1
    // and glyph 2 are both of class 1 in their own class tables, so the last record applies, the
    // only one with -900. Here the value belongs to the first glyph of the pair.
    for (uint16_t inner : {0, 0, 0, 1}) classPairs.u16(0).offset(deltaSet(inner));
    // Glyph 2 is the second mark, of class 1.
    Bytes marks =
        OffsetBytes().u16(2).u16(0).offset(testing_support::anchorBytes({0, 0})).u16(1).offset(deviceAnchor(0)).bytes();
    // One base with an anchor for each of the two mark classes. The mark is of class 1, so the
    // second anchor applies: its -900, less the 5 of the mark's anchor and the 12 of the base's
    // advance, makes -917.
    Bytes bases = OffsetBytes().u16(1).offset(deviceAnchor(0)).offset(deviceAnchor(1)).bytes();
    Bytes markOnBase = testing_support::markAttachmentBytes({1, 2}, {1}, 2, marks, bases);
    struct Case {
        const char* what;
        uint16_t lookupType;
        Bytes subtable;
        int32_t firstAdvance, secondAdvance, secondOffset;
    } cases[] = {
        // Glyph 1's advance varies by 12 of its own.
        {"single positioning", 1, singles, 12 + 5, -900, 0},
        {"pairs of glyphs", 2, glyphPairs, 12, -900, 0},
        {"pairs of classes", 2, classPairs.bytes(), 12 - 900, 0, 0},
        // Less the pen's move past the base.
        {"mark to base", 4, markOnBase, 12, 0, -900 - 5 - 12},
    };
    for (const Case& c : cases) {
        // Each case needs its own font, as the 'GPOS' table under test is part of the file. The
        // region id in the expected values comes from the fixture's font, so the comparison relies
        // on both fonts numbering the one region alike.
        RecordingFont shaping{OpenType::LayoutMode::full};
        shaping.read(variableFont(true)
                         .table("GPOS", testing_support::gposBytes({{c.lookupType, 0, {c.subtable}}}))
                         .write()
                         .c_str());
        OpenType::GlyphString string(&shaping);
        string.fill({0x41, 0x301});
        testing_support::FixedSelector declining(-1);
        shaping.gpos(true)->applyLookups(string, OpenType::Tag("latn"), OpenType::Tag("DFLT"), {OpenType::Tag("test")},
                                         declining);
        // Maps 0 to an empty set of deltas, which is how something that does not vary is
        // represented in these comparisons.
        auto deltas = [this](int32_t delta) { return delta == 0 ? VariationDeltas() : in(delta); };
        const OpenType::GlyphElement& first = *string.elements().front();
        const OpenType::GlyphElement& second = *string.elements().back();
        EXPECT_EQ(first.advanceVariation(), deltas(c.firstAdvance)) << c.what;
        EXPECT_EQ(second.advanceVariation(), deltas(c.secondAdvance)) << c.what;
        EXPECT_EQ(second.offsetVariation().x, deltas(c.secondOffset)) << c.what;
        EXPECT_TRUE(shaping.warnings.empty()) << c.what;
    }
}

// A component drawn with the default transform and shifted by dx horizontally, with no vertical
// shift.
OpenType::ComponentPtr placed(OpenType::Font& font, OpenType::GlyphId glyph, int16_t dx) {
    return util::make_counted<OpenType::OffsetComponent>(&font, glyph, 0, OpenType::Transform(),
                                                         OpenType::Translation{dx, 0});
}

TEST_F(FontVariations, AddedGlyphsGetTheirOwnEntries) {
    OpenType::ComponentList components = {placed(font, 1, 0), placed(font, 2, 600)};
    font.addGlyph(
        util::make_counted<OpenType::CompositeGlyph>("moved", OpenType::HorizontalMetric{600, 0}, components));
    font.addGlyph(
        util::make_counted<OpenType::CompositeGlyph>("still", OpenType::HorizontalMetric{600, 0}, components));
    // The list has one movement per component in component order, followed by the advance's
    // deltas. The glyph must have been added already: the font has glyphs 0 to 2, so the two
    // additions are 3 and 4. The first component of glyph 3 stays still while the second moves in
    // both directions.
    font.setGlyphVariation(3, {{}, {in(12), in(-900)}}, in(12));
    font.setGlyphVariation(4, {{}, {}}, {});
    std::string path = testing_support::temporaryDirectory() + "/written.ttf";
    font.write(path.c_str());
    EXPECT_TRUE(font.warnings.empty());

    RecordingFont written{OpenType::LayoutMode::full};
    written.read(path.c_str());
    ASSERT_TRUE(written.tracksVariations());
    auto variations = written.gvar(true);
    OpenType::RegionList regions;
    // A new region list must give this region the same id as the fixture's font did, or the
    // comparisons with expected deltas below would mean nothing.
    ASSERT_EQ(regions.id(OpenType::peakRegion({0x4000})), region);
    std::vector<VariationVector> moves = variations->glyphVariation(3, *written.glyph(3), regions);
    // One movement for each of the two components, then the four phantom points. The advance is
    // the second phantom point, hence index 3 further down.
    ASSERT_EQ(moves.size(), 2u + 4);
    EXPECT_TRUE(moves[0].x.empty());
    EXPECT_EQ(moves[1].x, in(12));
    EXPECT_EQ(moves[1].y, in(-900));
    EXPECT_EQ(moves[3].x, in(12));  // the advance
    // A composite whose components do not move has no data.
    EXPECT_EQ(variations->offsets()[4], variations->offsets()[5]);
    // The advances are checked apart from the outline data: the new glyphs have their own entries,
    // and glyph 1 keeps its 12 after the table has been rewritten.
    EXPECT_EQ(written.advanceVariation(3), in(12));
    EXPECT_TRUE(written.advanceVariation(4).empty());
    EXPECT_EQ(written.advanceVariation(1), in(12));
}

}  // namespace

namespace {

// The delta 40000 exceeds 32767, the largest signed 16-bit value. Writing must still succeed, with
// one warning that names the glyph.
TEST_F(FontVariations, ADeltaBeyond16BitsCostsTheGlyphItsVariationsAlone) {
    font.addGlyph(util::make_counted<OpenType::CompositeGlyph>("far", OpenType::HorizontalMetric{600, 0},
                                                               OpenType::ComponentList{placed(font, 1, 0)}));
    font.setGlyphVariation(3, {{in(40000), {}}}, in(12));
    std::string path = testing_support::temporaryDirectory() + "/written.ttf";
    font.write(path.c_str());
    ASSERT_EQ(font.warnings.size(), 1u);
    EXPECT_NE(font.warnings[0].find("Glyph 3 will not vary"), std::string::npos) << font.warnings[0];

    RecordingFont written{OpenType::LayoutMode::full};
    written.read(path.c_str());
    auto variations = written.gvar(true);
    // Two neighbouring offsets bound a glyph's data, so equal ones mean that glyph 3 has none. The
    // differing pair after it shows that glyph 1 kept its data.
    EXPECT_EQ(variations->offsets()[3], variations->offsets()[4]);
    EXPECT_NE(variations->offsets()[1], variations->offsets()[2]);
}

}  // namespace

namespace {

// Only x is collected, since the variations in the test below are horizontal.
std::vector<int32_t> xs(const OpenType::Outline& outline) {
    std::vector<int32_t> found;
    for (const OpenType::GlyphPoint& point : outline.points()) found.push_back(point.x);
    return found;
}

// An instance draws a glyph with its points moved by their deltas there, the
// inferred ones included, and its advance moved; the side bearing follows
// the outline's left edge. An added composite moves its components as
// recorded.
TEST_F(FontVariations, AnInstanceHasTheGlyphsMovedByTheirScaledDeltas) {
    std::vector<int32_t> own = xs(font.glyph(1)->points());
    // Makes sure that indices 0 to 3 exist, and that the outline holds the contour points without
    // phantom points.
    ASSERT_EQ(own.size(), 4u);
    // Coordinates are fixed-point numbers with 14 fractional bits, so 0x4000 is 1 and 0x2000 is
    // 0.5. The region rises from 0 to its peak at 1, so halfway applies half of each delta. Within
    // this test the name bold means this location and hides the region list at the top.
    const OpenType::Location bold{0x4000}, halfway{0x2000};
    EXPECT_EQ(xs(font.outlineAt(1, bold)), (std::vector<int32_t>{own[0] + 10, own[1] + 20, own[2] + 30, own[3] + 30}));
    EXPECT_EQ(xs(font.outlineAt(1, halfway)),
              (std::vector<int32_t>{own[0] + 5, own[1] + 10, own[2] + 15, own[3] + 15}));
    OpenType::HorizontalMetric metric = font.glyph(1)->metric();
    // The advance grows by the 12 from 'HVAR'. The bearing grows by 10 because point 0, the
    // leftmost, moves by 10 and is still the leftmost afterwards.
    EXPECT_EQ(font.metricAt(1, bold),
              (OpenType::HorizontalMetric{uint16_t(metric.advanceWidth + 12), int16_t(metric.leftSideBearing + 10)}));
    EXPECT_EQ(font.metricAt(1, halfway).advanceWidth, metric.advanceWidth + 6);

    font.addGlyph(util::make_counted<OpenType::CompositeGlyph>("moved", OpenType::HorizontalMetric{600, 0},
                                                               OpenType::ComponentList{placed(font, 1, 100)}));
    // The component's movement adds to the base glyph's own: point 0 ends up at 100 - 40 + 10 = 70
    // beyond its original place, point 1 at 100 - 40 + 20 = 80. The advance at halfway is 600 + 20
    // / 2 = 610.
    font.setGlyphVariation(3, {{in(-40), {}}}, in(20));
    std::vector<int32_t> composite = xs(font.outlineAt(3, bold));
    EXPECT_EQ(composite, (std::vector<int32_t>{own[0] + 70, own[1] + 80, own[2] + 90, own[3] + 90}));
    EXPECT_EQ(font.metricAt(3, halfway).advanceWidth, 610);
    // Recorded deltas use the region already known, so the added glyph must not bring in a second
    // one.
    EXPECT_EQ(font.variationRegions().size(), 1u);
    EXPECT_TRUE(font.warnings.empty());
}

}  // namespace
