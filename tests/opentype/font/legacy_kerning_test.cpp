#include "opentype/font/legacy_kerning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "opentype/font/font.h"
#include "support/gpos_fixtures.h"
#include "support/layout_tables.h"

namespace {

using OpenType::CompositeStandIns;
using OpenType::GlyphId;
using OpenType::KerningPair;
using OpenType::KerningPairs;
using OpenType::KerningTiers;
using OpenType::KernTable;
using OpenType::Tag;
using testing_support::Bytes;
using testing_support::classDefFormat2;
using testing_support::coverageBytes;
using testing_support::gdefTable;
using testing_support::layoutTableBytes;
using testing_support::LookupBytes;
using testing_support::OffsetBytes;
using testing_support::pairFormat1Bytes;
using testing_support::RecordingFont;

// Glyphs of the fixture font: letters, a mark, and two glyphs that stand for
// new composites.
enum : GlyphId { A = 1, V, T, O, mark, aWithMark = 30, vWithMark };

constexpr uint16_t ignoreMarks = 0x0008;

// Pair format 2 with value format 0x0004 for the first glyph: the rows of
// advances by first class, class 2 varying fastest.
Bytes classPairBytes(const std::vector<GlyphId>& covered, const Bytes& classDef1, const Bytes& classDef2,
                     const std::vector<std::vector<int16_t>>& rows) {
    OffsetBytes bytes;
    bytes.u16(2).offset(coverageBytes(covered)).u16(0x0004).u16(0).offset(classDef1).offset(classDef2);
    bytes.u16(static_cast<uint32_t>(rows.size())).u16(static_cast<uint32_t>(rows.front().size()));
    for (const std::vector<int16_t>& row : rows)
        for (int16_t advance : row) bytes.u16(static_cast<uint16_t>(advance));
    return bytes.bytes();
}

// A GPOS whose 'kern' feature runs these lookups on 'latn', and a feature
// 'test' that runs the extra lookup after them.
Bytes kerningGpos(const std::vector<LookupBytes>& lookups, const std::vector<LookupBytes>& others = {}) {
    std::vector<uint16_t> kern, test;
    for (uint16_t i = 0; i < lookups.size(); ++i) kern.push_back(i);
    std::vector<LookupBytes> all = lookups;
    for (const LookupBytes& other : others) {
        test.push_back(static_cast<uint16_t>(all.size()));
        all.push_back(other);
    }
    return layoutTableBytes({{"kern", kern}, {"test", test}}, all);
}

// Glyph 5 is a mark; the rest have no class.
Bytes markGdef() { return gdefTable(classDefFormat2({{mark, mark, 3}})); }

// Glyphs 1 to 9 mapped, in tier 1, and the composites in tier 2.
KerningTiers mappedTiers() {
    KerningTiers tiers;
    tiers.ofGlyph.assign(40, KerningTiers::unmapped);
    for (GlyphId glyph = 1; glyph < 10; ++glyph) tiers.ofGlyph[glyph] = 1;
    tiers.ofGlyph[aWithMark] = tiers.ofGlyph[vWithMark] = 2;
    return tiers;
}

using PairList = std::vector<std::tuple<GlyphId, GlyphId, int>>;

// In pair order, as the pairs come in no particular one.
PairList listed(const OpenType::KerningPairs& pairs) {
    PairList list;
    pairs.forEachPair(
        [&](GlyphId first, GlyphId second, int16_t advance) { list.emplace_back(first, second, advance); });
    std::sort(list.begin(), list.end());
    return list;
}

PairList kerning(RecordingFont& font, const std::vector<CompositeStandIns>& composites = {}) {
    return listed(OpenType::gposKerning(font, {Tag("latn")}, composites, mappedTiers()));
}

TEST(LegacyKerning, GlyphPairsTakeTheFirstGlyphsAdvanceOfTheFirstSubtableThatApplies) {
    // Lookup 0: A V -80 and V A moved only, then a subtable whose A V never
    // applies and whose A T does; O T holds zero in the first subtable, which
    // still applies there. Lookup 1 adds to A V; the lookup of 'test' counts
    // for nothing.
    Bytes first = pairFormat1Bytes({{A, {{V, {0, -80}}}}, {V, {{A, {15, 0}}}}, {O, {{T, {0, 0}}}}});
    Bytes second = pairFormat1Bytes({{A, {{V, {0, -30}}, {T, {0, -20}}}}, {O, {{T, {0, -9}}}}});
    Bytes more = pairFormat1Bytes({{A, {{V, {0, -5}}}}});
    Bytes other = pairFormat1Bytes({{T, {{O, {0, -70}}}}});
    testing_support::LayoutFont font(kerningGpos({{2, 0, {first, second}}, {2, 0, {more}}}, {{2, 0, {other}}}), Bytes(),
                                     Bytes(), OpenType::LayoutMode::full);
    EXPECT_EQ(kerning(font.font), (PairList{{A, V, -85}, {A, T, -20}}));
}

TEST(LegacyKerning, ClassPairsReachEveryMappedGlyphOfTheirClassAndClassZero) {
    // First class 1: A; second classes: V 1, T 2, every other glyph 0. A
    // format 1 subtable before it takes A O; once A is covered, the later
    // subtable never applies.
    Bytes byGlyph = pairFormat1Bytes({{A, {{O, {0, -3}}}}});
    Bytes byClass = classPairBytes({A, T}, classDefFormat2({{A, A, 1}}), classDefFormat2({{V, V, 1}, {T, T, 2}}),
                                   {{0, 0, -60}, {-7, -40, 0}});
    Bytes later = pairFormat1Bytes({{A, {{mark, {0, -99}}}}});
    testing_support::LayoutFont font(kerningGpos({{2, 0, {byGlyph, byClass, later}}}), Bytes(), Bytes(),
                                     OpenType::LayoutMode::full);
    // T is in first class 0, whose only value is against T itself.
    PairList expected = {{A, A, -7}, {A, V, -40}, {A, O, -3}};
    for (GlyphId glyph : {5, 6, 7, 8, 9, 30, 31}) expected.emplace_back(A, glyph, -7);
    expected.emplace_back(T, T, -60);
    EXPECT_EQ(kerning(font.font), expected);
}

TEST(LegacyKerning, AMarkTheLookupSkipsIsInNoPair) {
    // With IgnoreMarks, A mark never meets; the lookup without flag kerns it.
    Bytes skipping = pairFormat1Bytes({{A, {{mark, {0, -11}}}}, {mark, {{V, {0, -12}}}}});
    Bytes seeing = pairFormat1Bytes({{A, {{mark, {0, -21}}}}});
    testing_support::LayoutFont font(kerningGpos({{2, ignoreMarks, {skipping}}, {2, 0, {seeing}}}), markGdef(), Bytes(),
                                     OpenType::LayoutMode::full);
    EXPECT_EQ(kerning(font.font), (PairList{{A, mark, -21}}));
}

TEST(LegacyKerning, CompositesKernAsTheGlyphsEachLookupSeesOnEitherSide) {
    // aWithMark was shaped from A and the mark, vWithMark from V and the
    // mark. The lookup skipping marks sees A last in aWithMark; the other sees
    // the mark last in both.
    Bytes skipping = pairFormat1Bytes({{A, {{V, {0, -50}}, {O, {0, -4}}}}, {T, {{V, {0, -30}}}}});
    Bytes seeing = pairFormat1Bytes({{mark, {{O, {0, -6}}}}});
    testing_support::LayoutFont font(kerningGpos({{2, ignoreMarks, {skipping}}, {2, 0, {seeing}}}), markGdef(), Bytes(),
                                     OpenType::LayoutMode::full);
    std::vector<CompositeStandIns> composites{{aWithMark, {A, mark}}, {vWithMark, {V, mark}}};
    EXPECT_EQ(kerning(font.font, composites), (PairList{{A, V, -50},
                                                        {A, O, -4},
                                                        {A, vWithMark, -50},
                                                        {T, V, -30},
                                                        {T, vWithMark, -30},
                                                        {mark, O, -6},
                                                        {aWithMark, V, -50},
                                                        {aWithMark, O, -10},
                                                        {aWithMark, vWithMark, -50},
                                                        {vWithMark, O, -6}}));
}

TEST(LegacyKerning, LookupsThatSeeCompositesAlikeSumThePairsFoundForThemToo) {
    // Both lookups skip marks: aWithMark is A on both sides, vWithMark V.
    Bytes first = pairFormat1Bytes({{A, {{V, {0, -50}}}}});
    Bytes second = pairFormat1Bytes({{A, {{V, {0, -5}}}}, {T, {{A, {0, -7}}}}, {V, {{O, {0, 4}}}}});
    Bytes cancelling = pairFormat1Bytes({{V, {{O, {0, -4}}}}});
    testing_support::LayoutFont font(
        kerningGpos({{2, ignoreMarks, {first}}, {2, ignoreMarks, {second}}, {2, ignoreMarks, {cancelling}}}),
        markGdef(), Bytes(), OpenType::LayoutMode::full);
    std::vector<CompositeStandIns> composites{{aWithMark, {A, mark}}, {vWithMark, {V, mark}}};
    EXPECT_EQ(kerning(font.font, composites), (PairList{{A, V, -55},
                                                        {A, vWithMark, -55},
                                                        {T, A, -7},
                                                        {T, aWithMark, -7},
                                                        {aWithMark, V, -55},
                                                        {aWithMark, vWithMark, -55}}));
}

TEST(LegacyKerning, TheWalkStopsWhenItsStepsRunOut) {
    // One class row against class 0: every glyph of the font, one step each.
    Bytes byClass = classPairBytes({A}, classDefFormat2({{A, A, 1}}), classDefFormat2({{V, V, 1}}), {{0, 0}, {-7, 0}});
    testing_support::LayoutFont font(kerningGpos({{2, 0, {byClass}}}), Bytes(), Bytes(), OpenType::LayoutMode::full);
    const OpenType::Lookup& lookup = *font.font.gpos(true)->lookupList().lookups().front();
    OpenType::GlyphSet among(40, true);
    for (uint64_t steps : {40u, 41u}) {
        std::vector<KerningPair> pairs;
        uint64_t left = steps;
        // Two steps for the row's classes, one for each of the 39 glyphs of
        // class 0 (all but V).
        auto add = [&pairs](const KerningPair& pair) { pairs.push_back(pair); };
        EXPECT_EQ(OpenType::collectKerningPairs(lookup, among, left, add), steps == 41u) << steps;
    }
}

TEST(LegacyKerning, PairsThatDoNotFitGoByTierThenBySize) {
    testing_support::LayoutFont font(kerningGpos({}));
    // Glyphs 1 to 99 in tier 1, the others in tier 2 and 3; a pair takes the
    // later tier of its glyphs.
    KerningTiers tiers;
    tiers.ofGlyph.assign(400, 3);
    for (GlyphId glyph = 1; glyph < 100; ++glyph) tiers.ofGlyph[glyph] = 1;
    for (GlyphId glyph = 100; glyph < 300; ++glyph) tiers.ofGlyph[glyph] = 2;
    std::vector<KerningPair> pairs;
    // 9,801 pairs in tier 1 of value -3; in tier 2 a pair of -5 and 2,000
    // pairs of 3; one in tier 3 of -900, which does not fit.
    for (GlyphId left = 1; left < 100; ++left)
        for (GlyphId right = 1; right < 100; ++right) pairs.push_back({left, right, -3});
    pairs.push_back({1, 150, -5});
    for (GlyphId left = 100; left < 300; ++left)
        for (GlyphId right = 1; right < 11; ++right) pairs.push_back({left, right, 3});
    pairs.push_back({300, 301, -900});
    std::sort(pairs.begin(), pairs.end(), [](const KerningPair& a, const KerningPair& b) {
        return std::tie(a.first, a.second) < std::tie(b.first, b.second);
    });
    KernTable::Pairs kept = OpenType::fittingPairs(font.font, OpenType::KerningPairs(pairs, tiers));
    ASSERT_EQ(kept.size(), KernTable::maxPairs);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    auto valueOf = [&](GlyphId left, GlyphId right) -> std::optional<int> {
        auto found = std::find_if(kept.begin(), kept.end(),
                                  [&](const auto& entry) { return entry.first == KernTable::Pair(left, right); });
        return found == kept.end() ? std::nullopt : std::optional<int>(found->second);
    };
    EXPECT_EQ(valueOf(1, 2), -3);
    EXPECT_EQ(valueOf(1, 150), -5);
    EXPECT_EQ(valueOf(300, 301), std::nullopt);
    // Of the pairs of 3, those that come first in pair order fill the rest.
    EXPECT_EQ(valueOf(211, 8), 3);
    EXPECT_EQ(valueOf(211, 9), std::nullopt);
    EXPECT_EQ(font.font.warnings,
              std::vector<std::string>{"Font \"" + testing_support::text(font.font.fileName()) +
                                       "\": 883 of the 11803 kerning pairs do not fit in the 'kern' table and are "
                                       "left out."});
}

// Every glyph below glyphCount alone in tier 1, but for those given.
KerningPairs::Side sideOf(size_t glyphCount, const std::map<GlyphId, std::vector<std::pair<GlyphId, uint8_t>>>& given) {
    KerningPairs::Side side;
    for (GlyphId glyph = 0; glyph < glyphCount; ++glyph) {
        side.start.push_back(static_cast<uint32_t>(side.glyphs.size()));
        auto found = given.find(glyph);
        for (const auto& [entry, tier] :
             found == given.end() ? std::vector<std::pair<GlyphId, uint8_t>>{{glyph, 1}} : found->second) {
            side.glyphs.push_back(entry);
            side.tiers.push_back(tier);
        }
    }
    side.start.push_back(static_cast<uint32_t>(side.glyphs.size()));
    return side;
}

TEST(LegacyKerning, PairsFoundForCompositesFitByTheTierAndSizeOfEachPairTheyHold) {
    testing_support::LayoutFont font(kerningGpos({}));
    // 10,000 pairs of -3 in tier 1; glyph 200 stands for composites 201 and
    // 202 in tier 2 as well, each pair found on it holding three pairs.
    std::vector<KerningPair> found;
    for (GlyphId left = 1; left <= 100; ++left)
        for (GlyphId right = 1; right <= 100; ++right) found.push_back({left, right, -3});
    for (GlyphId right = 1; right <= 500; ++right) found.push_back({200, right, int16_t(right > 400 ? -9 : 5)});
    KerningPairs pairs(found, sideOf(501, {{200, {{200, 1}, {201, 2}, {202, 2}}}}), sideOf(501, {}));
    ASSERT_EQ(pairs.size(), 11500u);
    KernTable::Pairs kept = OpenType::fittingPairs(font.font, pairs);
    ASSERT_EQ(kept.size(), KernTable::maxPairs);
    std::map<KernTable::Pair, int> values(kept.begin(), kept.end());
    // All of tier 1; of tier 2's 420 places, the 200 pairs of -9 and the
    // first 220 of 5.
    EXPECT_EQ(values.count({100, 100}), 1u);
    EXPECT_EQ(values.count({200, 500}), 1u);
    EXPECT_EQ(values.at(KernTable::Pair(202, 401)), -9);
    EXPECT_EQ(values.at(KernTable::Pair(201, 220)), 5);
    EXPECT_EQ(values.count({201, 221}), 0u);
    EXPECT_EQ(values.count({202, 1}), 0u);
    EXPECT_EQ(font.font.warnings,
              std::vector<std::string>{"Font \"" + testing_support::text(font.font.fileName()) +
                                       "\": 580 of the 11500 kerning pairs do not fit in the 'kern' table and are "
                                       "left out."});
}

// A format 0 subtable of these pairs, its search fields left zero.
Bytes kernSubtable(const PairList& pairs) {
    auto count = static_cast<uint32_t>(pairs.size());
    Bytes bytes = Bytes().u16(0).u16(14 + 6 * count).u16(KernTable::horizontal).u16(count).u16(0).u16(0).u16(0);
    for (const auto& [left, right, value] : pairs) bytes.u16(left).u16(right).i16(static_cast<int16_t>(value));
    return bytes;
}

PairList subtablePairs(const KernTable& table, size_t index) {
    PairList list;
    for (const auto& [pair, value] : table.subtables().at(index).pairs)
        list.emplace_back(pair.first, pair.second, value);
    return list;
}

TEST(LegacyKerning, AnExistingTableGivesCompositesTheirStandInsPairsOnBothSides) {
    // Subtable 0 takes the composites' pairs: on the left side those of the
    // first glyph, on the right side those of the last glyph that is not a
    // mark. Subtable 1 is full and stays as it is.
    PairList full;
    for (GlyphId second = 100; full.size() < KernTable::maxPairs; ++second) full.emplace_back(A, second, -1);
    Bytes kern =
        Bytes().u16(0).u16(2).append(kernSubtable({{A, V, -50}, {V, A, -60}, {T, O, -5}})).append(kernSubtable(full));
    RecordingFont font;
    font.read(testing_support::minimalFont(40).table("kern", kern).table("GDEF", markGdef()).write().c_str());
    std::vector<CompositeStandIns> composites{{aWithMark, {A, mark}}, {vWithMark, {V, mark}}};
    OpenType::extendKernTable(font, composites);
    auto table = font.kern(true);
    EXPECT_EQ(subtablePairs(*table, 0), (PairList{{A, V, -50},
                                                  {A, vWithMark, -50},
                                                  {V, A, -60},
                                                  {V, aWithMark, -60},
                                                  {T, O, -5},
                                                  {aWithMark, V, -50},
                                                  {aWithMark, vWithMark, -50},
                                                  {vWithMark, A, -60},
                                                  {vWithMark, aWithMark, -60}}));
    EXPECT_EQ(subtablePairs(*table, 1), full);
    EXPECT_EQ(font.warnings, std::vector<std::string>{"Font \"" + testing_support::text(font.fileName()) +
                                                      "\": Kerning subtable 1 would hold 21840 pairs, more than "
                                                      "10920: it is left as it is."});
}

TEST(LegacyKerning, ATableIsBuiltOnlyForGposKerningWhereTheFontHasNone) {
    Bytes gpos = kerningGpos({{2, 0, {pairFormat1Bytes({{A, {{V, {0, -80}}}}})}}});
    Bytes noKerning = kerningGpos({{2, 0, {pairFormat1Bytes({{A, {{V, {0, 0}}}}})}}});
    Bytes kern = Bytes().u16(0).u16(1).append(kernSubtable({{T, O, -5}}));
    struct Case {
        const char* name;
        testing_support::FontBuilder builder;
        PairList pairs;
    } cases[] = {
        {"GPOS kerning", testing_support::minimalFont(40).table("GPOS", gpos), {{A, V, -80}}},
        {"a 'kern' table", testing_support::minimalFont(40).table("GPOS", gpos).table("kern", kern), {{T, O, -5}}},
        {"zero kerning", testing_support::minimalFont(40).table("GPOS", noKerning), {}},
        {"no GPOS", testing_support::minimalFont(40), {}},
    };
    for (Case& c : cases) {
        RecordingFont font(OpenType::LayoutMode::full);
        font.read(c.builder.write().c_str());
        OpenType::buildKernTable(font, {Tag("latn")}, {}, mappedTiers());
        auto table = font.kern(false);
        if (c.pairs.empty()) {
            EXPECT_FALSE(table) << c.name;
            continue;
        }
        ASSERT_TRUE(table) << c.name;
        ASSERT_EQ(table->subtables().size(), 1u) << c.name;
        EXPECT_EQ(table->subtables()[0].coverage, KernTable::horizontal) << c.name;
        EXPECT_EQ(subtablePairs(*table, 0), c.pairs) << c.name;
        EXPECT_EQ(font.warnings, std::vector<std::string>{}) << c.name;
    }
}

}  // namespace
