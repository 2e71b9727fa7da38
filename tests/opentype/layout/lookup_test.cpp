/*
 * Builds small layout tables in memory, runs their lookups over short glyph strings, and compares
 * the glyphs, warnings and error texts that come out. A table is put together by layoutTableBytes,
 * where the feature "test" names by index the lookups to run; the bytes then go into a font, whose
 * substituted() returns the resulting glyphs. A lookup is written as type, flag and subtables, and
 * one that the feature doesn't name can still be reached through the records of a context lookup.
 * Warnings gather in the font while its table is read, so they are compared after that. Where
 * classic and full mode differ, or must agree, the same strings run in both.
 */
#include "opentype/layout/lookup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "opentype/layout/coverage.h"
#include "support/gpos_fixtures.h"
#include "support/gsub_fixtures.h"
#include "support/layout_tables.h"
#include "support/table_fixtures.h"

namespace {

using namespace testing_support;
using OpenType::Tag;

// A lookup of type 1 with flag 0, so it ignores no glyphs, and a single subtable that maps one
// glyph.
LookupBytes substitution(uint16_t from, uint16_t to) { return {1, 0, {singleFormat2Bytes({{from, to}})}}; }

// Glyphs 20 to 29 are marks, the rest bases.
Bytes marksGdef() { return gdefTable(classDefFormat2({{1, 19, 1}, {20, 29, 3}, {30, 39, 1}})); }

// The type and format occur twice in the message, so they are built once. Type 7 and format 1 give
// "Unknown lookup type 7 subtable format 1; This lookup 7 subtable format 1 will be ignored."
std::string droppedWarning(const GsubFont& font, uint16_t type, uint16_t format) {
    std::string kind = std::to_string(type) + " subtable format " + std::to_string(format);
    return "Font \"" + text(font.font.fileName()) + "\", extracting 'GSUB' table: Unknown lookup type " + kind +
           "; This lookup " + kind + " will be ignored.";
}

TEST(Lookup, DropsEachExtensionSubtableWithAWarningAndChangesNothing) {
    // The fields are format 1, wrapped type 1 and a 32-bit offset. They take 2 + 2 + 4 = 8 bytes,
    // so offset 8 points at the single substitution appended right behind them. That subtable
    // would turn glyph 1 into 2 if it were followed.
    Bytes extension = Bytes().u16(1).u16(1).u32(8).append(singleFormat2Bytes({{1, 2}}));
    GsubFont font(layoutTableBytes({{"test", {0}}}, {{7, 0, {extension, extension}}}));
    EXPECT_EQ(font.substituted({1}), std::vector<uint16_t>{1});
    EXPECT_EQ(font.font.warnings, (std::vector<std::string>{droppedWarning(font, 7, 1), droppedWarning(font, 7, 1)}));
    // The lookup itself stays in the list with no subtables, which keeps the indices of the
    // lookups after it unchanged.
    EXPECT_TRUE(font.font.gsub(true)->lookupList().lookups()[0]->subtables().empty());
}

TEST(Lookup, DropsEveryUnsupportedPairWithOneWarningAndTheTableStillWorks) {
    // Pairs of lookup type and subtable format that are dropped when the font is made without
    // naming a layout mode.
    struct Case {
        uint16_t type;
        uint16_t format;
    } cases[] = {{1, 3}, {2, 2}, {3, 2}, {4, 2}, {5, 1}, {5, 2}, {6, 1}, {6, 2}, {8, 1}, {9, 1}};
    for (const Case& c : cases) {
        // The format followed by zeros; the type stands in the lookup, not here.
        Bytes unsupported = Bytes().u16(c.format).u16(0).u16(0).u16(0);
        // The unsupported lookup comes first and the working one second. Glyph 1 becomes 2 only if
        // dropping the first leaves the second reachable at index 1 and still applied.
        GsubFont font(layoutTableBytes({{"test", {0, 1}}}, {{c.type, 0, {unsupported}}, substitution(1, 2)}));
        EXPECT_EQ(font.substituted({1}), std::vector<uint16_t>{2});
        EXPECT_EQ(font.font.warnings, std::vector<std::string>{droppedWarning(font, c.type, c.format)});
    }
}

TEST(Lookup, LaterSubtablesSeeWhatEarlierOnesDid) {
    // The first subtable runs over the whole string before the second starts: {1, 2, 5} becomes
    // {2, 2, 5} and then {3, 3, 5}. The glyph that began as 1 is therefore changed twice.
    GsubFont font(
        layoutTableBytes({{"test", {0}}}, {{1, 0, {singleFormat2Bytes({{1, 2}}), singleFormat2Bytes({{2, 3}})}}}));
    EXPECT_EQ(font.substituted({1, 2, 5}), (std::vector<uint16_t>{3, 3, 5}));
}

// Layout engines apply at each position only the first subtable that applies
// there, in a lookup run over the string as in one a context rule runs.
TEST(Lookup, FullModeAppliesOnlyTheFirstSubtableThatApplies) {
    // Glyph 1 tells the modes apart. In classic mode it goes from 1 to 2 to 3; in full mode the
    // first subtable makes it 2 and the second is not tried there. Glyph 2 becomes 3 either way,
    // since the first subtable does not cover it.
    LookupBytes chain{1, 0, {singleFormat2Bytes({{1, 2}}), singleFormat2Bytes({{2, 3}})}};
    struct Case {
        const char* what;
        OpenType::LayoutMode mode;
        std::vector<LookupBytes> lookups;
        std::vector<uint16_t> result;
    } cases[] = {
        {"whole string, classic", OpenType::LayoutMode::classic, {chain}, {3, 3, 5}},
        {"whole string, full", OpenType::LayoutMode::full, {chain}, {2, 3, 5}},
        {"nested, classic",
         OpenType::LayoutMode::classic,
         {{5, 0, {contextFormat3Bytes({{1, 2}}, {{0, 1}})}}, chain},
         {3, 3, 5}},
        {"nested, full",
         OpenType::LayoutMode::full,
         {{5, 0, {contextFormat3Bytes({{1, 2}}, {{0, 1}})}}, chain},
         {2, 3, 5}},
    };
    // The context rule in the nested cases has one input position that covers both 1 and 2, not a
    // sequence of two. It thus matches at each of the first two glyphs and runs lookup 1 there,
    // although the feature names only lookup 0.
    for (const Case& c : cases) {
        GsubFont font(layoutTableBytes({{"test", {0}}}, c.lookups), 40, Bytes(), c.mode);
        EXPECT_EQ(font.substituted({1, 2, 5}), c.result) << c.what;
    }
}

TEST(Lookup, SkipsTheGlyphsItsFlagIgnores) {
    // Flag 0x0008 ignores marks. Glyph 20 is covered by the subtable but is a mark in the GDEF
    // table, so it stays 20, while the bases 1 and 30 go up by one.
    LookupBytes increment{1, 0x0008, {singleFormat1Bytes({1, 20, 30}, 1)}};
    GsubFont font(layoutTableBytes({{"test", {0}}}, {increment}), 40, marksGdef());
    EXPECT_EQ(font.substituted({1, 20, 30}), (std::vector<uint16_t>{2, 20, 31}));
}

TEST(Lookup, LaterSubtablesSkipAGlyphThatAnEarlierOneMadeIgnored) {
    // The first subtable turns base 1 into mark 20, which the lookup's flag
    // ignores: the second subtable passes over it, at the start of the string
    // as anywhere else.
    LookupBytes lookup{1, 0x0008, {singleFormat2Bytes({{1, 20}}), singleFormat2Bytes({{20, 21}})}};
    GsubFont font(layoutTableBytes({{"test", {0}}}, {lookup}), 40, marksGdef());
    // A 21 in either result would mean that the second subtable had visited the new mark. The two
    // strings put that mark at the start and behind a base.
    EXPECT_EQ(font.substituted({1, 5}), (std::vector<uint16_t>{20, 5}));
    EXPECT_EQ(font.substituted({5, 1}), (std::vector<uint16_t>{5, 20}));
}

TEST(Lookup, NamedByIndexBeyondTheListFailsOnlyWhenApplied) {
    // The record asks for lookup 40 at the matched glyph, while the list holds just lookups 0 and
    // 1.
    LookupBytes context{5, 0, {contextFormat3Bytes({{1}}, {{0, 40}})}};
    GsubFont font(layoutTableBytes({{"test", {0}}}, {context, substitution(1, 2)}));
    // The index is not checked on loading, and glyph 5 does not match the context, so its record
    // is not run. Glyph 1 does match, and there the missing lookup raises the error.
    EXPECT_TRUE(font.font.warnings.empty());
    EXPECT_EQ(font.substituted({5}), std::vector<uint16_t>{5});
    EXPECT_EQ(thrownText([&] { font.substituted({1}); }),
              lookupsError(font.font.fileName(), "Lookup index 40 out of bounds."));
}

TEST(Lookup, SubtablesAfterOneThatDeletedTheStartGlyphGoOnFromAValidPosition) {
    // A multiple substitution with an empty sequence deletes its glyph. The change from 2 to 3 is
    // written twice, as type 1 and as type 2, because subtables that share a lookup must be of
    // that lookup's type.
    Bytes deleteFirst = glyphSetsBytes(1, {{1, {}}});
    Bytes twoToThree = singleFormat2Bytes({{2, 3}});
    Bytes twoToThreeByMultiple = glyphSetsBytes(1, {{2, {3}}});
    struct Case {
        const char* what;
        std::vector<LookupBytes> lookups;
        std::vector<uint16_t> result;
    } cases[] = {
        // The whole-string pass starts the next subtable at the new first glyph.
        {"whole string", {{2, 0, {deleteFirst, twoToThreeByMultiple}}}, {3, 3}},
        // A nested lookup tries its next subtable on the glyph that followed.
        {"nested lookup",
         {{5, 0, {contextFormat3Bytes({{1}, {2}}, {{0, 1}})}}, {2, 0, {deleteFirst, twoToThreeByMultiple}}},
         {3, 2}},
        // A context lookup runs its next record from the glyph that followed.
        {"next record",
         {{5, 0, {contextFormat3Bytes({{1}, {2}}, {{0, 1}, {0, 2}})}}, {2, 0, {deleteFirst}}, {1, 0, {twoToThree}}},
         {3, 2}},
    };
    // In each case {1, 2, 2} first shrinks to {2, 2}. The whole-string pass then changes both
    // glyphs to 3. In the other two cases the context matched once, at the deleted 1, so only the
    // glyph that moved into its place becomes 3, and the remaining 2 has no 1 before it to match
    // again.
    for (const Case& c : cases) {
        GsubFont font(layoutTableBytes({{"test", {0}}}, c.lookups));
        EXPECT_EQ(font.substituted({1, 2, 2}), c.result) << c.what;
    }
}

TEST(Lookup, NestingWithoutEndOrBoundStopsWithAnError) {
    // A context lookup that nests itself, and two that fan out a thousand
    // times each onto a lookup that never applies.
    std::vector<LookupRecordBytes> toNext(1000, {0, 1}), toLast(1000, {0, 2});
    struct Case {
        std::vector<LookupBytes> lookups;
        std::string message;
    } cases[] = {
        {{{5, 0, {contextFormat3Bytes({{1}}, {{0, 0}})}}}, "Lookup index 0 nested too deeply"},
        {{{5, 0, {contextFormat3Bytes({{1}}, toNext)}},
          {5, 0, {contextFormat3Bytes({{1}}, toLast)}},
          substitution(5, 6)},
         "Lookups applied to the glyph string took more than 65536 steps"},
    };
    for (const Case& c : cases) {
        GsubFont font(layoutTableBytes({{"test", {0}}}, c.lookups));
        EXPECT_EQ(thrownText([&] { font.substituted({1}); }), lookupsError(font.font.fileName(), c.message));
    }
}

TEST(Lookup, FindingTheStartAgainAfterEveryApplicationCountsTowardsTheBudget) {
    // Two multiple substitutions grow the string to 4,000 marks and 4,000
    // bases; then a lookup that ignores marks applies at every base and finds
    // the start of the string again after each time. Behind the marks, each
    // of those walks over all of them, and the walks run out the budget;
    // before the marks, there is nothing to walk.
    std::vector<LookupBytes> lookups{{2, 0, {glyphSetsBytes(1, {{20, std::vector<uint16_t>(4000, 20)}})}},
                                     {2, 0, {glyphSetsBytes(1, {{1, std::vector<uint16_t>(4000, 1)}})}},
                                     {1, 0x0008, {singleFormat2Bytes({{1, 1}})}}};
    // The last lookup maps 1 to itself, so the string stays the same and only the walking adds up.
    // Behind the marks, 4,000 walks over 4,000 marks would come to 16 million steps.
    for (OpenType::LayoutMode mode : {OpenType::LayoutMode::classic, OpenType::LayoutMode::full}) {
        GsubFont font(layoutTableBytes({{"test", {0, 1, 2}}}, lookups), 40, marksGdef(), mode);
        std::string exhausted =
            lookupsError(font.font.fileName(), "Lookups applied to the glyph string took more than 65536 steps");
        EXPECT_EQ(thrownText([&] { font.substituted({20, 1}); }), exhausted);
        // The empty text means that nothing was thrown. This is the same font whose budget just
        // ran out, so the count starts afresh for a new string.
        EXPECT_EQ(thrownText([&] { font.substituted({1, 20}); }), "");
    }
}

// Single positioning of format 1 (one x advance for all) or 2 (one each) of
// the covered glyphs.
Bytes singlePositioningBytes(uint16_t format, const std::vector<uint16_t>& covered) {
    OffsetBytes bytes;
    bytes.u16(format).offset(coverageBytes(covered)).u16(0x0004);
    // Format 2 states how many values follow, one for each covered glyph; format 1 goes straight
    // on to its single value.
    if (format == 2) bytes.u16(static_cast<uint32_t>(covered.size()));
    for (size_t i = 0; i < (format == 2 ? covered.size() : 1); ++i) bytes.u16(100);
    return bytes.bytes();
}

// Pair positioning format 2: class 1 of glyph 5 before class 1 of glyph 6
// moves the first by 100.
Bytes pairFormat2Bytes() {
    OffsetBytes bytes;
    bytes.u16(2).offset(coverageBytes({5})).u16(0x0004).u16(0);
    bytes.offset(classDefFormat2({{5, 5, 1}})).offset(classDefFormat2({{6, 6, 1}})).u16(2).u16(2);
    // Two classes on each side give four values, row by row for the first glyph's class: (0,0),
    // (0,1), (1,0) and (1,1). The last is the pair of glyph 5 and glyph 6. The second glyph's
    // value format is 0, so it adds no values of its own.
    for (uint16_t value : {0, 0, 0, 100}) bytes.u16(value);
    return bytes.bytes();
}

TEST(Lookup, StringsItAppliesNowhereAndStringsItAppliesToFollowInAnyOrder) {
    // A lookup passes over a string that none of its subtables starts in,
    // and goes on applying to the strings after it.
    LookupBytes lookup{1, 0, {singleFormat2Bytes({{5, 6}}), singleFormat2Bytes({{7, 8}})}};
    for (OpenType::LayoutMode mode : {OpenType::LayoutMode::classic, OpenType::LayoutMode::full}) {
        // One font serves the whole row of strings, so anything a lookup keeps from one string
        // would show in the next. Strings with no covered glyph stand before, between and after
        // strings that have some.
        GsubFont font(layoutTableBytes({{"test", {0}}}, {lookup}), 40, Bytes(), mode);
        struct Case {
            std::vector<uint16_t> glyphs;
            std::vector<uint16_t> result;
        } cases[] = {
            {{1, 2}, {1, 2}}, {{1, 5}, {1, 6}}, {{7, 5}, {8, 6}}, {{1, 2}, {1, 2}}, {{2, 2}, {2, 2}}, {{7}, {8}},
        };
        for (const Case& c : cases) EXPECT_EQ(font.substituted(c.glyphs), c.result) << c.glyphs.size();
    }
}

TEST(Lookup, EverySubtableDoesNothingAtAGlyphOutsideItsLeadingCoverage) {
    // A pass steps over such glyphs without calling the subtable. Each
    // subtable applies at glyph 5 between the glyphs before and after it.
    using OpenType::LayoutMode;
    struct Case {
        const char* what;
        bool positioning;
        LookupBytes lookup;
        std::vector<uint16_t> before;
        std::vector<uint16_t> after;
        // Context format 1 asks for full mode because it is among the pairs that are dropped
        // without it, and then there would be no subtable to test.
        LayoutMode mode = LayoutMode::classic;
    } cases[] = {
        {"single substitution 1", false, {1, 0, {singleFormat1Bytes({5}, 1)}}, {}, {}},
        {"single substitution 2", false, {1, 0, {singleFormat2Bytes({{5, 6}})}}, {}, {}},
        {"multiple substitution", false, {2, 0, {glyphSetsBytes(1, {{5, {6, 7}}})}}, {}, {}},
        {"alternate substitution", false, {3, 0, {glyphSetsBytes(1, {{5, {6, 7}}})}}, {}, {}},
        {"ligature substitution", false, {4, 0, {ligatureBytes({{5, {{9, {6}}}}})}}, {}, {6}},
        {"context 3", false, {5, 0, {contextFormat3Bytes({{5}, {6}}, {})}}, {}, {6}},
        {"chaining context 3", false, {6, 0, {chainingContextFormat3Bytes({{1}}, {{5}}, {{6}}, {})}}, {1}, {6}},
        {"context 1", false, {5, 0, {glyphContextBytes(false, {{5, {{{5, 6}, {}}}}})}}, {}, {6}, LayoutMode::full},
        {"single positioning 1", true, {1, 0, {singlePositioningBytes(1, {5})}}, {}, {}},
        {"single positioning 2", true, {1, 0, {singlePositioningBytes(2, {5})}}, {}, {}},
        {"pair positioning 1", true, {2, 0, {pairFormat1Bytes({{5, {{6, {100, 0}}}}})}}, {}, {6}},
        {"pair positioning 2", true, {2, 0, {pairFormat2Bytes()}}, {}, {6}},
        {"mark to base", true, {4, 0, {markBaseBytes({{5, {0, {0, 0}}}}, {{1, {Point{10, 10}}}}, 1)}}, {1}, {}},
        {"mark to ligature",
         true,
         {5, 0, {markLigatureBytes({{5, {0, {0, 0}}}}, {{1, {{Point{10, 10}}}}}, 1)}},
         {1},
         {}},
    };
    for (const Case& c : cases) {
        Bytes table = layoutTableBytes({{"test", {0}}}, {c.lookup});
        // The table goes into the first argument for positioning and the third for substitution,
        // and the other stays empty. It must match the choice between gpos and gsub below.
        LayoutFont font(c.positioning ? table : Bytes(), Bytes(), c.positioning ? Bytes() : table, c.mode);
        const OpenType::LookupList& lookups =
            c.positioning ? font.font.gpos(true)->lookupList() : font.font.gsub(true)->lookupList();
        OpenType::LookupSubtable& subtable = *lookups.lookups().at(0)->subtables().at(0);
        const OpenType::Coverage* leading = subtable.leadingCoverage();
        // The loop reads through this pointer, so a subtable without a leading coverage has to end
        // the test here.
        ASSERT_NE(leading, nullptr) << c.what;
        for (uint16_t glyph = 0; glyph < 40; ++glyph) {
            std::vector<uint16_t> glyphs = c.before;
            glyphs.push_back(glyph);
            glyphs.insert(glyphs.end(), c.after.begin(), c.after.end());
            OpenType::GlyphString string(&font.font);
            font.fill(string, glyphs);
            OpenType::GlyphString::Iterator first = string.begin(0), current = first;
            // Moves current past the glyphs before, onto the glyph under test. For mark to base
            // this leaves first on base 1 and current on the candidate mark.
            for (size_t i = 0; i < c.before.size(); ++i) ++current;
            OpenType::GlyphString::Iterator next = current;
            ++next;
            FixedSelector selector(0);
            // Taken before apply, which may change glyphs and placements in the string.
            std::vector<Placed> unchanged = placed(string);
            bool applied = subtable.apply(first, current, string.end(0), string.end(0), selector);
            EXPECT_EQ(applied, glyph == 5) << c.what << ", glyph " << glyph;
            // Only glyph 5 is covered, and it was checked just above. The checks that follow are
            // for glyphs where the subtable must refuse.
            if (leading->find(glyph)) continue;
            EXPECT_FALSE(applied) << c.what << ", glyph " << glyph;
            // A refusing subtable still moves current one glyph on. A pass that steps over the
            // glyph itself therefore ends at the same place as one that makes the call.
            EXPECT_TRUE(current == next) << c.what << ", glyph " << glyph;
            EXPECT_EQ(placed(string), unchanged) << c.what << ", glyph " << glyph;
        }
    }
}

TEST(Lookup, SharedOffsetsActAndWarnAsCopiesOfTheirStructureWould) {
    // Three lookups that are one lookup of two subtables that are one, and
    // the same as three lookups of two copies each.
    auto copies = [](const Bytes& subtable) {
        return layoutTableBytes({{"test", {0, 1, 2}}}, std::vector<LookupBytes>(3, {1, 0, {subtable, subtable}}));
    };
    const Bytes stepping = singleFormat1Bytes({1, 2, 3, 4, 5, 6, 7}, 1);
    const Bytes outOfRange = singleFormat1Bytes({99}, 1);
    GsubFont shared(sharedOffsetsTable(3, 1, 2, stepping)), copied(copies(stepping));
    // Three lookups of two subtables add 1 six times, from 1 to 7. The coverage reaches from 1 to
    // 7, so a run left out would give less and a run too many would give 8.
    EXPECT_EQ(shared.substituted({1}), (std::vector<uint16_t>{7}));
    EXPECT_EQ(shared.substituted({1}), copied.substituted({1}));

    GsubFont sharedDamage(sharedOffsetsTable(3, 1, 2, outOfRange)), copiedDamage(copies(outOfRange));
    sharedDamage.font.gsub(true);
    copiedDamage.font.gsub(true);
    // Two subtables in each of three lookups give six warnings. The shared structure must repeat
    // its warning as often, although its bytes are there once.
    ASSERT_EQ(copiedDamage.font.warnings.size(), 6u);
    // The two fonts have different file names, which would make equal warnings differ. The list is
    // taken by value, so the font's own warnings stay as they are. A warning without the name
    // would make replace throw.
    auto withoutFileName = [](std::vector<std::string> warnings, const util::shared_string& name) {
        for (std::string& warning : warnings) warning.replace(warning.find(text(name)), name.length(), "FONT");
        return warnings;
    };
    EXPECT_EQ(withoutFileName(sharedDamage.font.warnings, sharedDamage.font.fileName()),
              withoutFileName(copiedDamage.font.warnings, copiedDamage.font.fileName()));
}

TEST(Lookup, DamagedLookupCountFailsAtTheFirstMissingOffset) {
    // The header takes 10 bytes, and the empty script and feature lists sit at 10 and 12. The
    // lookup list at 14 claims 65535 lookups, but the data ends at 16, where the first offset
    // should be read.
    Bytes gsub = Bytes().u32(0x00010000).u16(10).u16(12).u16(14).u16(0).u16(0).u16(0xFFFF);
    GsubFont font(gsub);
    EXPECT_EQ(thrownText([&] { font.font.gsub(true); }),
              "Font \"" + text(font.font.fileName()) +
                  "\", extracting 'GSUB' table: Bounds checking error while reading 2 bytes from position 16.");
}

TEST(Lookup, FullModeFollowsExtensionSubtables) {
    Bytes single = singleFormat2Bytes({{1, 2}});
    Bytes multiple = glyphSetsBytes(1, {{1, {3, 4}}});
    struct Case {
        const char* what;
        std::vector<Bytes> subtables;
        std::vector<uint16_t> result;
        std::vector<std::string> warnings;
    } cases[] = {
        {"single substitution", {extensionBytes(1, single)}, {2}, {}},
        {"an extension of an extension", {extensionBytes(7, extensionBytes(1, single))}, {1}, {"7 subtable format 1"}},
        {"types that differ",
         {extensionBytes(2, multiple), extensionBytes(1, single)},
         {3, 4},
         {"7 subtable format 1"}},
    };
    // The first extension settles the type of the lookup. In the last case that is type 2, so
    // glyph 1 becomes 3 and 4, and the extension that wraps type 1 is dropped. An extension inside
    // an extension is dropped as an unknown type 7.
    for (const Case& c : cases) {
        GsubFont font(layoutTableBytes({{"test", {0}}}, {{7, 0, c.subtables}}), 40, Bytes(),
                      OpenType::LayoutMode::full);
        EXPECT_EQ(font.substituted({1}), c.result) << c.what;
        std::vector<std::string> warnings;
        for (const std::string& kind : c.warnings) {
            // The number of subtables tells the two dropped cases apart: one subtable is the
            // nested extension, two are the types that differ.
            std::string error = c.subtables.size() == 1 ? "Unknown lookup type " + kind
                                                        : "Extension subtable of lookup type 1 in a lookup of type 2";
            warnings.push_back("Font \"" + text(font.font.fileName()) + "\", extracting 'GSUB' table: " + error +
                               "; This lookup " + kind + " will be ignored.");
        }
        EXPECT_EQ(font.font.warnings, warnings) << c.what;
    }
}

TEST(Lookup, FullModeSkipsTheMarksOutsideItsMarkFilteringSet) {
    // Marks 20 to 29; set 0 holds mark 20 only.
    Bytes gdef = gdefTableWithMarkSets(classDefFormat2({{1, 19, 1}, {20, 29, 3}}), {{20}});
    struct Case {
        const char* what;
        uint16_t flag;
        std::optional<uint16_t> set;
        std::vector<uint16_t> result;
    } cases[] = {
        {"the set's mark is visited, the other skipped", 0x0010, 0, {6, 21, 21}},
        {"a set the table lacks lets no mark through", 0x0010, 3, {6, 20, 21}},
        {"IgnoreMarks comes first", 0x0018, 0, {6, 20, 21}},
        {"the set takes the place of the attachment type", 0x0310, 0, {6, 21, 21}},
    };
    // Flag 0x0010 turns the filtering set on, 0x0008 ignores marks, and the high byte holds an
    // attachment type, here 3 in 0x0310. In {6, 21, 21} the first 21 is mark 20 raised by one, and
    // the second is mark 21 left alone because set 0 lacks it. Naming set 3, which does not exist,
    // gives no warning.
    for (const Case& c : cases) {
        LookupBytes increment{1, c.flag, {singleFormat1Bytes({5, 20, 21}, 1)}, c.set};
        GsubFont font(layoutTableBytes({{"test", {0}}}, {increment}), 40, gdef, OpenType::LayoutMode::full);
        EXPECT_EQ(font.substituted({5, 20, 21}), c.result) << c.what;
        EXPECT_TRUE(font.font.warnings.empty()) << c.what;
    }
}

}  // namespace
