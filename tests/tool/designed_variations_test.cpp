#include "tool/designed_variations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "opentype/core/limits.h"
#include "support/glyph_count_tables.h"
#include "support/gsub_fixtures.h"
#include "support/outline_font.h"
#include "support/recording_font.h"
#include "tool/glyph_names.h"
#include "tool/legacy_glyph_string.h"

namespace {

using namespace testing_support;

// One axis. The letter (ink (100, 0) to (500, 700), advance 600) grows at
// the axis's maximum by 50 to the right, its advance with it, and by 100 up;
// the acute (drawn left of its origin, at small-letter height) is the same
// everywhere, and no lookup places it.
const std::vector<BoxGlyph> glyphs = {
    {0, 0, 0, 0, 500},
    {100, 0, 500, 700, 600},
    {-300, 400, -100, 500, 0},
};
// Shared tuple 0, every point: the rectangle's four corners, from the bottom
// left counterclockwise, then the phantom points.
const Bytes letterVariations = Bytes()
                                   .u16(1)
                                   .u16(8)
                                   .u16(18)
                                   .u16(0)
                                   .append({0x07, 0, 50, 50, 0, 0, 50, 0, 0})    // x
                                   .append({0x07, 0, 0, 100, 100, 0, 0, 0, 0});  // y

// Glyph variation data for every glyph, one glyph's alone.
using Tuples = std::vector<std::vector<int16_t>>;

Bytes gvarOf(size_t glyphCount, size_t varied, const Bytes& data, const Tuples& sharedTuples = {{0x4000}}) {
    std::vector<uint32_t> offsets;
    for (size_t glyph = 0; glyph <= glyphCount; ++glyph)
        offsets.push_back(glyph > varied ? static_cast<uint32_t>(data.size()) : 0);
    return gvarBytes(offsets, data, false, sharedTuples);
}

class DesignedVariationsTest : public testing::Test {
protected:
    void load(const std::vector<BoxGlyph>& boxes, const CodeMap& mappings, size_t varied, const Bytes& data,
              const Tuples& sharedTuples = {{0x4000}}) {
        FontBuilder builder = boxFont(boxes, mappings)
                                  .table("fvar", Bytes().u32(0x00010000))
                                  .table("gvar", gvarOf(boxes.size(), varied, data, sharedTuples));
        font.read(builder.write().c_str());
        ASSERT_TRUE(font.tracksVariations());
        classes.combining = {{0x301, 230}, {0x345, 240}};
    }

    // The string of the code points, shaped, placed and given variations.
    bool placed(LegacyGlyphString& string, const std::vector<uint32_t>& codePoints, uint32_t character) {
        DesignedPlacement placement(font, names, classes);
        DesignedVariations varied(font, names, classes);
        string.fill(codePoints);
        FixedSelector selector(-1);
        OpenType::Tag script("latn"), language("DFLT");
        std::vector<OpenType::Tag> features;
        const DesignedPlacement::Shaping shaping{script, language, features, selector};
        string.applyLookups(script, language, features, selector);
        placement.apply(string, codePoints, character, shaping);
        return varied.vary(string, codePoints, character, shaping, features);
    }

    RecordingFont font{OpenType::LayoutMode::full};
    GlyphNameList names;
    CharacterClasses classes;
};

// Without anchors the acute goes centred over the letter, a sixteenth of the
// em (62) above it: at the maximum 25 further right, as the letter widens by
// 50, and 100 higher. Its offset from its pen, which the letter's advance
// moves by 50, varies so; nothing else does beyond the letter's own advance.
TEST_F(DesignedVariationsTest, MovesVaryAsTheRulesMoveThingsAtEachMaster) {
    load(glyphs, {{0x61, 1}, {0x301, 2}}, 1, letterVariations);
    LegacyGlyphString string(&font);
    ASSERT_TRUE(placed(string, {0x61, 0x301}, 0xE1));

    OpenType::GlyphElement& letter = *string.elements().front();
    OpenType::GlyphElement& acute = *string.elements().back();
    EXPECT_EQ(acute.offset(), (OpenType::Coordinates{-100, 362}));
    ASSERT_EQ(font.variationRegions().size(), 1u);
    EXPECT_EQ(acute.offsetVariation().x.at(0), 25 - 50);
    EXPECT_EQ(acute.offsetVariation().y.at(0), 100);
    EXPECT_TRUE(letter.offsetVariation().x.empty() && letter.offsetVariation().y.empty());
    EXPECT_EQ(letter.advanceVariation().at(0), 50);
    EXPECT_TRUE(acute.advanceVariation().empty());
    EXPECT_TRUE(font.warnings.empty());
}

// The letter's bottom left corner rises at the maximum to 2800, far above its
// top: the acute, kept clear of the letter's outline, stays where it is until
// that corner passes under it, then rises with it. Between the masters the
// rules run on a grid, halfway and then a quarter of the way, and the acute
// follows them there within the 2 units a correction may leave, where
// interpolating between the masters would leave it far too high; the letter,
// which the rules do not move, gains no region.
TEST_F(DesignedVariationsTest, MovesFollowTheRulesBetweenTheMasters) {
    // The bottom left corner's y as a word, the rest unmoved; a byte of
    // padding keeps the glyph's data at an even length.
    const Bytes rising = Bytes().u16(1).u16(8).u16(5).u16(0).append({0x87, 0x40}).u16(2800).append({0x86, 0});
    load(glyphs, {{0x61, 1}, {0x301, 2}}, 1, rising);
    LegacyGlyphString string(&font);
    ASSERT_TRUE(placed(string, {0x61, 0x301}, 0xE1));

    OpenType::GlyphElement& letter = *string.elements().front();
    OpenType::GlyphElement& acute = *string.elements().back();
    const OpenType::VariationDeltas& rise = acute.offsetVariation().y;
    int32_t interpolationMisses = 0;
    for (int16_t at : {0x1000, 0x2000, 0x3000}) {
        PlacementInstance instance(font, {at});
        DesignedPlacement placement(font, names, classes, &instance);
        InstanceGlyphString there(&font, instance);
        FixedSelector selector(-1);
        std::vector<OpenType::Tag> features;
        const DesignedPlacement::Shaping shaping{OpenType::Tag("latn"), OpenType::Tag("DFLT"), features, selector};
        there.fill({0x61, 0x301});
        there.applyLookups(shaping.script, shaping.language, features, selector);
        placement.apply(there, {0x61, 0x301}, 0xE1, shaping);
        int32_t wanted = there.elements().back()->offset().y;
        EXPECT_NEAR(acute.offset().y + instance.moved(rise), wanted, 2) << "at " << at;
        int32_t interpolated = acute.offset().y + rise.at(0) * at / 0x4000;
        interpolationMisses = std::max(interpolationMisses, std::abs(interpolated - wanted));
    }
    EXPECT_GT(interpolationMisses, 100);
    EXPECT_LE(rise.entries().size(), 3u);
    EXPECT_TRUE(letter.offsetVariation().x.empty() && letter.offsetVariation().y.empty());
    EXPECT_TRUE(letter.advanceVariation().empty());
    EXPECT_TRUE(font.warnings.empty());
}

// A Greek capital writes its iota after it as the font's prosgegrammeni,
// unless the font draws that below the baseline: here it sinks there at the
// maximum, where the iota stays under the letter. The placement there makes
// other glyphs, and the string keeps the variations of its shaping.
TEST_F(DesignedVariationsTest, OtherGlyphsAtAMasterLeaveTheShapedVariations) {
    const std::vector<BoxGlyph> greek = {
        {0, 0, 0, 0, 500},      {100, 0, 500, 700, 600}, {-200, -200, -100, -50, 0},
        {50, 0, 100, 500, 150}, {50, 0, 100, 500, 150},
    };
    // Every corner 600 down, as words, then the phantom points unmoved; a
    // byte of padding keeps the glyph's data at an even length.
    const Bytes sinking = Bytes()
                              .u16(1)
                              .u16(8)
                              .u16(19)
                              .u16(0)
                              .append({0x07, 0, 0, 0, 0, 0, 0, 0, 0})
                              .append({0x43})
                              .u16(0xFDA8)
                              .u16(0xFDA8)
                              .u16(0xFDA8)
                              .u16(0xFDA8)
                              .append({0x83, 0});
    load(greek, {{0x391, 1}, {0x345, 2}, {0x1FBE, 3}, {0x3B9, 4}}, 3, sinking);
    LegacyGlyphString string(&font);
    EXPECT_FALSE(placed(string, {0x391, 0x345}, 0x1FBC));
    EXPECT_EQ(string.elements().back()->glyphId(), 3);
    for (const OpenType::GlyphElementPtr& element : string.elements()) {
        EXPECT_TRUE(element->offsetVariation().x.empty() && element->offsetVariation().y.empty());
        EXPECT_TRUE(element->advanceVariation().empty());
    }
}

// One tuple per shared tuple, each moving the letter's top right corner.
Bytes tuplePerSharedTuple(size_t count) {
    Bytes headers = Bytes().u16(static_cast<uint32_t>(count)).u16(static_cast<uint32_t>(4 + 4 * count));
    Bytes deltas;
    for (size_t tuple = 0; tuple < count; ++tuple) {
        headers.u16(10).u16(static_cast<uint32_t>(tuple));
        deltas.append({0x07, 0, 0, 10, 0, 0, 0, 0, 0}).append({0x87});
    }
    return headers.append(deltas);
}

// More masters or corners than the budget: the moves are not worked out
// there (a run of the rules per point and new glyph), and keep the default
// instance's.
class DesignedVariationsBudgetTest : public DesignedVariationsTest {
protected:
    void expectUnvaried(const Tuples& sharedTuples) {
        load(glyphs, {{0x61, 1}, {0x301, 2}}, 1, tuplePerSharedTuple(sharedTuples.size()), sharedTuples);
        DesignedVariations varied(font, names, classes);
        EXPECT_FALSE(varied.followsTheMasters());
        LegacyGlyphString string(&font);
        ASSERT_TRUE(placed(string, {0x61, 0x301}, 0xE1));
        EXPECT_TRUE(string.elements().back()->offsetVariation().x.empty());
    }
};

TEST_F(DesignedVariationsBudgetTest, MoreMastersThanTheBudgetLeaveTheMovesUnvaried) {
    Tuples peaks;
    for (uint32_t i = 0; i <= OpenType::limits::maxDesignedVariationMasters; ++i)
        peaks.push_back({int16_t(0x4000 - i)});
    expectUnvaried(peaks);
}

// Masters at both ends of four axes: 8 masters, 81 corners.
TEST_F(DesignedVariationsBudgetTest, MoreCornersThanTheBudgetLeaveTheMovesUnvaried) {
    Tuples ends;
    for (size_t axis = 0; axis < 4; ++axis)
        for (int16_t end : {int16_t(0x4000), int16_t(-0x4000)}) {
            ends.push_back(std::vector<int16_t>(4, 0));
            ends.back()[axis] = end;
        }
    expectUnvaried(ends);
}

}  // namespace
