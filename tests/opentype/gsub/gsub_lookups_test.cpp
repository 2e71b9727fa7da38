/*
 * Builds small substitution tables as bytes, wraps them in a font and checks what the font makes
 * of them. Subtable bytes become a lookup, fontWith puts the lookup under the feature "test", and
 * the tests then run a glyph string through it and compare the resulting glyph ids. Errors surface
 * at two moments, and the tests keep these apart: what decoding finds drops one subtable and
 * leaves a warning, while what appears only when a lookup is applied is thrown. Expected ids
 * depend on the glyph count given to the font and on the mark range in marksGdef.
 */
#include "opentype/gsub/gsub_lookups.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "support/gsub_fixtures.h"
#include "support/layout_tables.h"

namespace {

using namespace testing_support;

// By marksGdef acute is a mark, since it lies within 20 to 29, while dotAccent at 12 counts as a
// base in spite of its name. Lookups that ignore marks therefore step over the first but not the
// second.
const uint16_t f = 6, i = 9, dotlessI = 11, dotAccent = 12, acute = 20, ffi = 30, ff = 31;

// Glyphs 20 to 29 are marks, the rest bases.
Bytes marksGdef() { return gdefTable(classDefFormat2({{1, 19, 1}, {20, 29, 3}, {30, 39, 1}})); }

// The lookup has index 0 and hangs from "test", the tag that callers of substitute pass when they
// also bring a selector. The glyph count sets the bound for glyph ids: with the default of 40, the
// highest valid id is 39.
GsubFont fontWith(const LookupBytes& lookup, uint16_t glyphCount = 40) {
    return GsubFont(layoutTableBytes({{"test", {0}}}, {lookup}), glyphCount, marksGdef());
}

TEST(SingleSubstitution, AddsTheDeltaModulo65536) {
    // 10 - 3 gives 7, and 5 is not covered and stays. 1 - 3 wraps round to 65534, which decoding
    // lets through here, so the error comes only when glyph 1 is met.
    GsubFont font = fontWith({1, 0, {singleFormat1Bytes({1, 10}, -3)}});
    EXPECT_EQ(font.substituted({10, 5}), (std::vector<uint16_t>{7, 5}));
    // Glyph 1 becomes 65534, which the font does not have.
    EXPECT_EQ(thrownText([&] { font.substituted({1}); }),
              lookupsError(font.font.fileName(), "Glyph index 65534 out of bounds ( max 40)"));
}

TEST(SingleSubstitution, PassesOverACoverageIndexBeyondItsSubstitutes) {
    // Two glyphs covered, but the second range claims coverage index 5.
    Bytes coverage = Bytes().u16(2).u16(2).u16(5).u16(5).u16(0).u16(7).u16(7).u16(5);
    Bytes subtable = OffsetBytes().u16(2).offset(coverage).u16(2).u16(15).u16(17).bytes();
    GsubFont font = fontWith({1, 0, {subtable}});
    // The subtable must survive decoding, where 2 covered glyphs agree with 2 substitutes. That 7
    // stays is then due to its coverage index 5 being looked up in an array of 2, not to a dropped
    // subtable.
    EXPECT_TRUE(font.font.gsub(true)->lookupList().lookups()[0]->subtables().size() == 1);
    EXPECT_EQ(font.substituted({5, 7}), (std::vector<uint16_t>{15, 7}));
}

// A subtable of the given format whose coverage lists two glyphs but whose
// array holds one record.
Bytes shortArray(uint16_t format, const Bytes& record) {
    OffsetBytes bytes;
    bytes.u16(format).offset(coverageBytes({1, 2})).u16(1);
    // Format 2 stands for single substitution here, whose array holds glyph ids in place of
    // offsets. Byte 1 is the low half of the big-endian record, enough for an id below 256.
    if (format == 2) return bytes.u16(record.data()[1]).bytes();
    return bytes.offset(record).bytes();
}

TEST(GsubSubtables, DecodingChecksDropTheSubtableWithTheirMessage) {
    // The font has 50 glyphs, so 45 + 5 is the first sum out of range. An empty coverage is
    // checked as if its highest glyph were 0, which is why a delta of 50 fails there too.
    struct Case {
        uint16_t type;
        Bytes subtable;
        std::string line;
        std::string message;
    } cases[] = {
        {1, singleFormat1Bytes({45}, 5), "single substitution format 1",
         "Resulting glyph ids out of range: 45 + 5 >= 50"},
        {1, singleFormat1Bytes({}, 50), "single substitution format 1",
         "Resulting glyph ids out of range: 0 + 50 >= 50"},
        {1, shortArray(2, Bytes().u16(3)), "single substitution format 2", "Invalid number of glyphs"},
        {1, singleFormat2Bytes({{1, 50}}), "single substitution format 2", "Invalid glyph index: 50"},
        {2, shortArray(1, Bytes().u16(0)), "multiple substitution format 1", "Invalid number of glyphs"},
        {2, glyphSetsBytes(1, {{1, {3, 60}}}), "multiple substitution format 1", "Invalid glyph index: 60"},
        {3, shortArray(1, Bytes().u16(0)), "alternate substitution format 1", "Invalid number of input glyphs"},
        {3, glyphSetsBytes(1, {{1, {55}}}), "alternate substitution format 1", "Invalid glyph index: 55"},
        {4, shortArray(1, Bytes().u16(0)), "ligature substitution format 1", "Invalid number of ligatures"},
        {4, ligatureBytes({{1, {{3, {51}}}}}), "ligature substitution format 1", "Invalid glyph index: 51"},
    };
    for (const Case& c : cases) {
        // The good subtable after the damaged one still applies.
        Bytes good = c.type == 1   ? singleFormat2Bytes({{7, 8}})
                     : c.type == 4 ? ligatureBytes({{7, {{8, {}}}}})
                                   : glyphSetsBytes(1, {{7, {8}}});
        // Whatever the type, the good subtable turns 7 into 8; for type 4 this is a ligature with
        // no component after the first.
        GsubFont font = fontWith({c.type, 0, {c.subtable, good}}, 50);
        // Alternate substitution needs a choice: index 0 is the single alternate, 8.
        FixedSelector first(0);
        OpenType::GlyphString string(&font.font);
        font.fill(string, {7});
        font.substitute(string, {OpenType::Tag("test")}, &first);
        EXPECT_EQ(font.glyphIds(string), std::vector<uint16_t>{8}) << c.message;
        // Byte 1 of a subtable is the low byte of its format number, which the warning repeats.
        std::string format = std::to_string(c.subtable.data()[1]);
        EXPECT_EQ(
            font.font.warnings,
            std::vector<std::string>{"Font \"" + text(font.font.fileName()) + "\", extracting 'GSUB' table, Reading " +
                                     c.line + " table: " + c.message + "; This lookup " + std::to_string(c.type) +
                                     " subtable format " + format + " will be ignored."});
    }
}

TEST(GsubSubtables, AcceptTheLimitsOfTheirChecks) {
    // 45 + 4 gives 49, the last glyph of the font. In the ligature 49 is the component and 60 the
    // glyph it forms: decoding measures the component against the glyph count but accepts the 60.
    // An empty sequence is valid as well.
    for (const LookupBytes& lookup :
         {LookupBytes{1, 0, {singleFormat1Bytes({45}, 4)}}, LookupBytes{4, 0, {ligatureBytes({{1, {{60, {49}}}}})}},
          LookupBytes{2, 0, {glyphSetsBytes(1, {{1, {}}})}}}) {
        GsubFont font = fontWith(lookup, 50);
        EXPECT_EQ(font.font.gsub(true)->lookupList().lookups()[0]->subtables().size(), 1u);
        EXPECT_TRUE(font.font.warnings.empty());
    }
}

// Two subtables, the first covering glyphs 1 and 2, the second glyph 3,
// whose three offsets all name `tail`, the last bytes of the second: a record
// list named within a subtable and across subtables alike. A lookup holds its
// subtables one after the other, so the first reaches into the second.
std::vector<Bytes> aliasingSubtables(const Bytes& tail) {
    // The fields take 8 bytes and the coverage of one glyph 6, so the tail starts at 14.
    // tailInSecond must follow any change to this layout.
    Bytes second = Bytes().u16(1).u16(8).u16(1).u16(14).append(coverageBytes({3})).append(tail);
    const uint16_t firstSize = 18, tailInSecond = 14;
    // Five fields make 10 bytes and the coverage of two glyphs 8, hence firstSize. Both offsets
    // are 18 + 14 = 32, counted from the start of this subtable and so ending in the next one.
    Bytes first = Bytes().u16(1).u16(10).u16(2).u16(firstSize + tailInSecond).u16(firstSize + tailInSecond);
    return {first.append(coverageBytes({1, 2})), second};
}

// The warnings of a font with the file name left out.
std::vector<std::string> warningsOf(const GsubFont& font) {
    std::vector<std::string> warnings = font.font.warnings;
    std::string name = text(font.font.fileName());
    // Each warning has to contain the file name: if it did not, find would return npos and replace
    // would throw.
    for (std::string& warning : warnings) warning.replace(warning.find(name), name.size(), "FONT");
    return warnings;
}

// A count and then the ids, the form that sequences and alternate sets have in common, so one
// helper makes the tail for both.
Bytes glyphListBytes(const std::vector<uint16_t>& glyphs) {
    Bytes list = Bytes().u16(static_cast<uint32_t>(glyphs.size()));
    for (uint16_t glyph : glyphs) list.u16(glyph);
    return list;
}

// 60 is outside a font of 40 glyphs, so a list changed this way fails its check. The list must not
// be empty; it is taken by value, so the caller's own list stays whole.
std::vector<uint16_t> lacking(std::vector<uint16_t> glyphs) {
    glyphs.back() = 60;
    return glyphs;
}

TEST(GsubSubtables, RecordListsNamedByManyOffsetsActAndFailAsTheirCopies) {
    // Lists of 2 entries are decoded at each offset, lists of 17 once.
    for (uint16_t length : {2, 17}) {
        // There is one component fewer than `length` because a ligature's component count includes
        // the covered glyph.
        std::vector<uint16_t> sequence(length, 5), alternates(length, 5), components(length - 1u, 7);
        // The selector below picks index 1, so this entry has to differ from the others to show
        // that the choice was honoured.
        alternates[1] = 6;
        // Each covered glyph, or what it becomes, followed by the components.
        auto withComponents = [&](const std::vector<uint16_t>& becomes) {
            // For length 2 the components are one 7: an empty `becomes` gives 1 7 2 7 3 7, which
            // is also the input string, and {6} gives 6 7 6 7 6 7.
            std::vector<uint16_t> glyphs;
            for (uint16_t covered : {1, 2, 3}) {
                if (becomes.empty()) glyphs.push_back(covered);
                glyphs.insert(glyphs.end(), becomes.begin(), becomes.end());
                glyphs.insert(glyphs.end(), components.begin(), components.end());
            }
            return glyphs;
        };
        // `length` offsets that all name one ligature of glyph 30.
        auto ligatureSet = [&](const std::vector<uint16_t>& components) {
            Bytes set = Bytes().u16(length);
            // Each offset leads past the count and all the offsets, to byte 6 for length 2 and
            // byte 36 for length 17.
            for (uint16_t i = 0; i < length; ++i) set.u16(2 + 2 * length);
            set.u16(30).u16(length);
            for (uint16_t component : components) set.u16(component);
            return set;
        };
        // The copies are split as in aliasingSubtables, glyphs 1 and 2 in one subtable and 3 in
        // the next, so that both fonts drop the same number of subtables.
        auto ligatureCopies = [&](const std::vector<uint16_t>& components) {
            std::vector<LigatureBytes> set(length, LigatureBytes{30, components});
            return std::vector<Bytes>{ligatureBytes({{1, set}, {2, set}}), ligatureBytes({{3, set}})};
        };
        auto setCopies = [](const std::vector<uint16_t>& glyphs) {
            return std::vector<Bytes>{glyphSetsBytes(1, {{1, glyphs}, {2, glyphs}}), glyphSetsBytes(1, {{3, glyphs}})};
        };
        struct Case {
            const char* what;
            uint16_t type;
            Bytes tail;
            // The same records, a copy for each offset.
            std::vector<Bytes> copies;
            std::vector<uint16_t> result;
        } cases[] = {
            {"sequence", 2, glyphListBytes(sequence), setCopies(sequence), withComponents(sequence)},
            {"sequence lacking a glyph", 2, glyphListBytes(lacking(sequence)), setCopies(lacking(sequence)),
             withComponents({})},
            {"alternate set", 3, glyphListBytes(alternates), setCopies(alternates), withComponents({6})},
            {"alternate set lacking a glyph", 3, glyphListBytes(lacking(alternates)), setCopies(lacking(alternates)),
             withComponents({})},
            {"ligature set", 4, ligatureSet(components), ligatureCopies(components), {30, 30, 30}},
            {"ligature set lacking a glyph", 4, ligatureSet(lacking(components)), ligatureCopies(lacking(components)),
             withComponents({})},
        };
        for (const Case& c : cases) {
            GsubFont shared = fontWith({c.type, 0, aliasingSubtables(c.tail)});
            GsubFont copied = fontWith({c.type, 0, c.copies});
            for (GsubFont* font : {&shared, &copied}) {
                FixedSelector second(1);
                OpenType::GlyphString string(&font->font);
                font->fill(string, withComponents({}));
                font->substitute(string, {OpenType::Tag("test")}, &second);
                EXPECT_EQ(font->glyphIds(string), c.result) << c.what << ", " << length;
            }
            EXPECT_EQ(warningsOf(shared), warningsOf(copied)) << c.what << ", " << length;
            // An unchanged string marks the cases with a bad list. It costs both subtables, with
            // one warning each, even though the first subtable names the list twice.
            bool unchanged = c.result == withComponents({});
            EXPECT_EQ(shared.font.warnings.size(), unchanged ? 2u : 0u) << c.what << ", " << length;
        }
    }
}

TEST(GsubSubtables, ARecordListThatFailsFailsAgainAtEachSubtableThatNamesIt) {
    // A sequence long enough to be shared claims 20 glyphs where the table
    // ends after two.
    GsubFont font = fontWith({2, 0, aliasingSubtables(Bytes().u16(20).u16(5).u16(6))});
    // Reading the table is enough to bring out the warnings; no string is substituted.
    font.font.gsub(true);
    ASSERT_EQ(font.font.warnings.size(), 2u);
    // The list lies at offset 32 from one subtable and 14 from the other, yet the text must be the
    // same: a list that failed once may neither pass nor be reported differently the second time.
    EXPECT_EQ(font.font.warnings[0], font.font.warnings[1]);
    EXPECT_NE(font.font.warnings[0].find("Reading multiple substitution format 1 table: Bounds checking error"),
              std::string::npos)
        << font.font.warnings[0];
}

TEST(MultipleSubstitution, InsertsGlyphsThatThePassDoesNotVisitAgain) {
    // Were the inserted dot accent visited, it would become 13.
    GsubFont font =
        fontWith({2, 0, {glyphSetsBytes(1, {{i, {dotlessI, dotAccent}}, {dotAccent, {13}}, {acute, {21}}})}});
    // That acute still becomes 21 shows the pass going on right after the inserted glyphs.
    EXPECT_EQ(font.substituted({i, acute}), (std::vector<uint16_t>{dotlessI, dotAccent, 21}));
}

TEST(MultipleSubstitution, EmptySequenceDeletesTheGlyph) {
    GsubFont font = fontWith({2, 0, {glyphSetsBytes(1, {{i, {}}})}});
    // Two deletions in a row check that removing a glyph does not make the pass skip the one that
    // moves into its place.
    EXPECT_EQ(font.substituted({5, i, i, 6}), (std::vector<uint16_t>{5, 6}));
}

// Sequences that would pass the 16-bit offsets of one subtable go on in a
// second, which the lookup reads as the first's continuation.
TEST(MultipleSubstitution, EncodedSequencesSplitWhereOffsetsWouldOverflow) {
    std::map<OpenType::GlyphId, std::vector<OpenType::GlyphId>> sequences;
    // 206 bytes a glyph: 318 fit one subtable.
    for (uint16_t glyph = 100; glyph < 500; ++glyph) sequences[glyph] = std::vector<OpenType::GlyphId>(100, glyph % 40);
    std::vector<OpenType::BlockPtr> blocks = OpenType::encodeMultipleSubstitution(sequences);
    // 318 glyphs need 318 * 206 = 65508 bytes, while 319 would need 65714 and pass 65535.
    ASSERT_EQ(blocks.size(), 2u);
    LookupBytes lookup{2, 0, {}};
    for (const OpenType::BlockPtr& block : blocks) {
        EXPECT_LE(block->length(), 65535u);
        Bytes subtable;
        for (uint8_t byte : blockBytes(block)) subtable.u8(byte);
        lookup.subtables.push_back(subtable);
    }
    GsubFont font = fontWith(lookup, 500);
    // The first and last glyph of each subtable: 100 to 417 are the 318 that fit the first, 418 to
    // 499 the 82 left over. Their remainders by 40 are 20, 17, 18 and 19, so a sequence taken from
    // the wrong glyph would show.
    for (uint16_t glyph : {100, 417, 418, 499}) {
        std::vector<uint16_t> expected(101, glyph % 40);
        expected[0] = 5;
        EXPECT_EQ(font.substituted({5, glyph}), expected) << glyph;
    }
}

TEST(LigatureSubstitution, FormsTheFirstLigatureThatMatches) {
    // Order decides: were the shorter ligature listed first, f f i would end as ff i. When the
    // longer one fails at its third glyph, the next in the set is tried from the same start.
    GsubFont font = fontWith({4, 0, {ligatureBytes({{f, {{ffi, {f, i}}, {ff, {f}}}}})}});
    EXPECT_EQ(font.substituted({f, f, i}), std::vector<uint16_t>{ffi});
    EXPECT_EQ(font.substituted({f, f, 5}), (std::vector<uint16_t>{ff, 5}));
    EXPECT_EQ(font.substituted({f, 5, f}), (std::vector<uint16_t>{f, 5, f}));
    EXPECT_EQ(font.substituted({f, f}), std::vector<uint16_t>{ff});
}

TEST(LigatureSubstitution, StepsOverIgnoredMarksAndLeavesThemAfterTheLigature) {
    // Flag 0x0008 ignores marks; without it acute would stand between the components and prevent
    // the match.
    GsubFont font = fontWith({4, 0x0008, {ligatureBytes({{f, {{ffi, {f, i}}}}})}});
    OpenType::GlyphString string(&font.font);
    font.fill(string, {f, acute, f, i, 21});
    font.substitute(string);
    EXPECT_EQ(font.glyphIds(string), (std::vector<uint16_t>{ffi, acute, 21}));
    auto mark = std::next(string.elements().begin());
    // acute followed the first of three components, so two come after it; 21 followed the last, so
    // none do. Mark to ligature positioning counts back from the last component by this number to
    // find the anchor.
    EXPECT_EQ((*mark)->componentsAfter(), 2);
    EXPECT_EQ((*std::next(mark))->componentsAfter(), 0);
}

TEST(AlternateSubstitution, UsesTheAlternateTheSelectorChooses) {
    GsubFont font = fontWith({3, 0, {glyphSetsBytes(1, {{5, {15, 16}}})}});
    struct Case {
        // -1 declines every alternate and leaves the glyph as it is.
        int choice;
        uint16_t result;
    } cases[] = {{-1, 5}, {0, 15}, {1, 16}};
    for (const Case& c : cases) {
        FixedSelector selector(c.choice);
        OpenType::GlyphString string(&font.font);
        font.fill(string, {5, 7});
        font.substitute(string, {OpenType::Tag("test")}, &selector);
        EXPECT_EQ(font.glyphIds(string), (std::vector<uint16_t>{c.result, 7}));
        // The selector is asked for 5 only, as 7 is not covered.
        EXPECT_EQ(selector.requests, 1);
    }
}

TEST(AlternateSubstitution, RejectsAnAlternateBeyondTheSet) {
    GsubFont font = fontWith({3, 0, {glyphSetsBytes(1, {{5, {15, 16}}})}});
    // The set holds indices 0 and 1, so 2 is the first beyond it. The choice is known only on
    // application, so this throws and does not warn.
    FixedSelector selector(2);
    OpenType::GlyphString string(&font.font);
    font.fill(string, {5});
    EXPECT_EQ(thrownText([&] { font.substitute(string, {OpenType::Tag("test")}, &selector); }),
              lookupsError(font.font.fileName(), "Alternate index 2 out of bounds for 2 alternates"));
    // The check comes before the glyph is replaced, so the string is intact after the exception.
    EXPECT_EQ(font.glyphIds(string), std::vector<uint16_t>{5});
}

}  // namespace
