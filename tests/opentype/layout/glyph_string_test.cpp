/*
 * Checks glyph strings, the sequences of elements that layout lookups edit and position. The
 * fixture writes a small font whose GDEF table gives its glyphs classes, reads it back and fills a
 * string through code points. Tests then walk the string with lookup flags, ligate, substitute and
 * attach, and compare the glyph ids, offsets, advances and component counts left behind. Iterators
 * carry both a position and a flag, so the flag passed to begin decides which elements later steps
 * visit. The last tests build their own fonts, for damaged GDEF tables and for the two layout
 * modes.
 */
#include "opentype/layout/glyph_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opentype/font/font.h"
#include "opentype/gpos/value_record.h"
#include "opentype/layout/anchor.h"
#include "support/font_builder.h"
#include "support/gsub_fixtures.h"
#include "support/layout_tables.h"
#include "support/recording_font.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::Coordinates;
using OpenType::GlyphElement;
using OpenType::GlyphId;
using OpenType::GlyphString;
using testing_support::Bytes;
using testing_support::classDefFormat2;

// Glyphs of the fixture font by their GDEF classes. Glyph g has advance
// 500 + g and is mapped from code 0x40 + g; glyph 0 has advance 500.
const GlyphId f = 1, i = 2;          // bases
const GlyphId ligature = 3;          // ligature
const GlyphId mark2 = 4, mark3 = 5;  // marks of attachment classes 2 and 3
const GlyphId component = 6;         // component
const GlyphId plain = 7;             // no class
const GlyphId x = 8, y = 9;          // no class either

// Bits of the OpenType lookup flag. Its high byte, written out below as 0x0200 or 0x0300, names
// the one mark attachment class to keep; marks of other classes are then skipped.
const uint16_t ignoreBases = 0x0002, ignoreLigatures = 0x0004, ignoreMarks = 0x0008;

// The string takes the font's address at construction, before SetUp has read the font, so it may
// be filled only from SetUp on. The font is declared first and thus outlives the string that
// points to it.
class GlyphStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        Bytes gdef = testing_support::gdefTable(
            classDefFormat2({{f, i, 1}, {ligature, ligature, 2}, {mark2, mark3, 3}, {component, component, 4}}),
            classDefFormat2({{mark2, mark2, 2}, {mark3, mark3, 3}}));
        // Ten glyphs make 0 to 9 the valid ids; 10 is the first one refused.
        path_ = testing_support::minimalFont(10).table("GDEF", gdef).write();
        font.read(path_.c_str());
    }

    // A string of the given glyphs, filled through their code points.
    GlyphString& string(std::vector<GlyphId> glyphs) {
        std::vector<uint32_t> codePoints;
        for (GlyphId glyph : glyphs) codePoints.push_back(0x40u + glyph);
        string_.fill(codePoints);
        return string_;
    }

    // Reads the elements directly, without an iterator, so it shows those a lookup flag would skip
    // as well.
    std::vector<GlyphId> glyphs() const {
        std::vector<GlyphId> result;
        for (const auto& element : string_.elements()) result.push_back(element->glyphId());
        return result;
    }

    // The glyphs an iterator with the flag visits.
    std::vector<GlyphId> visited(uint16_t flag) {
        std::vector<GlyphId> result;
        // begin and end get the same flag; the increment does the skipping.
        for (auto it = string_.begin(flag); it != string_.end(flag); ++it) result.push_back(it->glyphId());
        return result;
    }

    testing_support::RecordingFont font;
    GlyphString string_{&font};

private:
    std::string path_;
};

// An anchor of format 1, which holds nothing but its two coordinates.
OpenType::Anchor anchor(int16_t ax, int16_t ay) {
    return OpenType::readAnchor(Bytes().u16(1).i16(ax).i16(ay).pointer());
}

TEST_F(GlyphStringTest, FillMakesOneElementPerCodePoint) {
    // Code 0x20 lies below the mapped range, which starts at 0x40, so it becomes glyph 0 and not a
    // gap: the string keeps one element per code point, and no warning is given.
    string_.fill({0x40u + f, 0x20, 0x40u + mark3});
    EXPECT_EQ(glyphs(), (std::vector<GlyphId>{f, 0, mark3}));
    const GlyphElement& first = *string_.elements().front();
    EXPECT_EQ(first.glyphClass(), 1);
    EXPECT_EQ(string_.elements().front()->advance(), 501);
    const GlyphElement& last = *string_.elements().back();
    EXPECT_EQ(last.glyphClass(), 3);
    EXPECT_EQ(last.markAttachClass(), 3);
    EXPECT_TRUE(font.warnings.empty());
}

TEST_F(GlyphStringTest, LookupFlagsSkipByGlyphClass) {
    // Flag 0x0308 has both the ignore-marks bit and attachment class 3; the bit wins, so even a
    // mark of class 3 is skipped. 0x0001 and 0x00F1 have no skip bit and a zero high byte, so they
    // skip nothing. Components and glyphs without a class have no bit of their own and stay
    // visible under 0xFFFF.
    struct Case {
        GlyphId glyph;
        uint16_t flag;
        bool ignored;
    } cases[] = {
        {f, ignoreBases, true},
        {f, ignoreLigatures | ignoreMarks, false},
        {ligature, ignoreLigatures, true},
        {ligature, ignoreBases | ignoreMarks, false},
        {mark2, ignoreMarks, true},
        {mark3, ignoreMarks, true},
        {mark3, 0x0308, true},
        {mark3, 0x0300, false},
        {mark2, 0x0300, true},
        {mark2, 0x0200, false},
        {mark2, 0x0001, false},
        {mark2, 0x00F1, false},
        {component, 0xFFFF, false},
        {plain, 0xFFFF, false},
    };
    for (const Case& c : cases) {
        GlyphElement element(c.glyph, &font);
        EXPECT_EQ(element.isIgnored(c.flag), c.ignored) << "glyph " << c.glyph << " flag " << std::hex << c.flag;
    }
}

TEST_F(GlyphStringTest, IteratorsStepOverIgnoredElements) {
    string({mark2, f, mark3, mark2, i, mark3});
    EXPECT_EQ(visited(ignoreMarks), (std::vector<GlyphId>{f, i}));
    // Class 3 is kept, so mark2 is passed over at the start and in the middle, while both mark3
    // elements are visited like the bases.
    EXPECT_EQ(visited(0x0300), (std::vector<GlyphId>{f, mark3, i, mark3}));
    EXPECT_TRUE(visited(ignoreBases | ignoreMarks).empty());
    // With everything ignored, begin runs through to the end. The two sides have different flags,
    // so equality depends on the position alone.
    EXPECT_TRUE(string_.begin(ignoreBases | ignoreMarks) == string_.end(0));

    // begin already skips the leading mark2 and lands on f; the increment then crosses mark3 and
    // mark2 to reach i, and the decrement crosses them again on the way back.
    auto last = string_.begin(ignoreMarks);
    ++last;
    EXPECT_EQ(last->glyphId(), i);
    --last;
    EXPECT_EQ(last->glyphId(), f);
    EXPECT_EQ(last.flag(), ignoreMarks);
    last.step();
    EXPECT_EQ(last->glyphId(), mark3) << "a raw step skips nothing";
}

TEST_F(GlyphStringTest, PositionsSurviveEditsElsewhere) {
    string({f, x, i});
    // Moves to i, the third element, and is held across both edits below.
    auto atI = string_.begin(0);
    ++atI;
    ++atI;
    string_.substituteMultiple(string_.begin(0), {y, y, y});
    auto atX = string_.begin(0);
    // The string is now y, y, y, x, i, so three steps from the start reach x, which the empty
    // substitution then deletes.
    for (int n = 0; n < 3; ++n) ++atX;
    string_.substituteMultiple(atX, {});
    EXPECT_EQ(atI->glyphId(), i);
    EXPECT_EQ(glyphs(), (std::vector<GlyphId>{y, y, y, i}));
}

TEST_F(GlyphStringTest, AdjustmentsReplaceTheOffsetAndClampTheAdvance) {
    GlyphElement element(f, &font);  // advance 501
    element.adjustPosition(10, 20, 0, 0);
    // The offset becomes (-5, 7), not the sum (5, 27): each adjustment overwrites the offset of
    // the one before.
    element.adjustPosition(-5, 7, 0, 99);
    EXPECT_EQ(element.offset(), (Coordinates{-5, 7}));
    EXPECT_EQ(element.advance(), 501) << "the y advance has no effect";

    // The advance starts at 501 and the adjustment is added to it: 501 - 100 = 401 and 501 - 501 =
    // 0. For -502 the sum would be -1, which an unsigned width can't hold, so it stops at 0.
    struct Case {
        int16_t xAdvance;
        uint16_t width;
    } cases[] = {{100, 601}, {-100, 401}, {-501, 0}, {-502, 0}, {-32768, 0}};
    for (const Case& c : cases) {
        // A new element for each case, since advance adjustments add up on one element.
        GlyphElement fresh(f, &font);
        fresh.adjustPosition(0, 0, c.xAdvance, 0);
        EXPECT_EQ(fresh.advance(), c.width) << c.xAdvance;
    }
}

TEST_F(GlyphStringTest, SetGlyphIdResetsClassesPositionAndComponents) {
    GlyphElement element(mark3, &font);
    element.addComponentsAfter(2);
    element.adjustPosition(10, 20, 30, 0);
    // The advance was 505 + 30 = 535 and becomes the plain 501 of f. Nothing of the mark may leak
    // into the new glyph, neither its attachment class nor its count of components.
    element.setGlyphId(f);
    EXPECT_EQ(element.glyphClass(), 1);
    EXPECT_EQ(element.markAttachClass(), 0);
    EXPECT_EQ(element.componentsAfter(), 0);
    EXPECT_EQ(element.offset(), (Coordinates{0, 0}));
    EXPECT_EQ(element.advance(), 501);
    EXPECT_EQ(testing_support::thrownMessage([&] { element.setGlyphId(10); }),
              "Glyph index 10 out of bounds ( max 10)");
}

TEST_F(GlyphStringTest, OnlyMarksCountComponentsAfter) {
    GlyphElement base(f, &font);
    // The count says how many ligature components follow a mark, which has no meaning for a base,
    // so the call leaves it at 0.
    base.addComponentsAfter(3);
    EXPECT_EQ(base.componentsAfter(), 0);
    GlyphElement mark(mark2, &font);
    mark.addComponentsAfter(3);
    mark.subtractComponentsAfter(1);
    EXPECT_EQ(mark.componentsAfter(), 2);
}

TEST_F(GlyphStringTest, LigatingKeepsIgnoredMarksBehindTheLigature) {
    string({f, mark2, i, mark3, x});
    auto first = string_.begin(ignoreMarks);
    auto last = first;
    // ligate takes a half-open range, so the end must be one past the last component. Under
    // ignoreMarks the two steps go from f to i and from i to x.
    ++ ++last;  // past i, onto x
    auto result = string_.ligate(first, last, ligature);
    EXPECT_TRUE(result == first);
    EXPECT_EQ(glyphs(), (std::vector<GlyphId>{ligature, mark2, mark3, x}));
    std::vector<uint16_t> componentsAfter;
    for (const auto& element : string_.elements()) componentsAfter.push_back(element->componentsAfter());
    // mark2 stood before i, so one component came after it; mark3 stood behind both and counts
    // none. These counts let a later multiple substitution put the components back around the
    // marks.
    EXPECT_EQ(componentsAfter, (std::vector<uint16_t>{0, 1, 0, 0}));
    EXPECT_EQ(result->glyphClass(), 2);
}

TEST_F(GlyphStringTest, LigatingUpToTheEnd) {
    string({f, i, mark2});
    // The end is valid as the end of the range, even with an ignored mark still in front of it.
    string_.ligate(string_.begin(ignoreMarks), string_.end(ignoreMarks), ligature);
    EXPECT_EQ(glyphs(), (std::vector<GlyphId>{ligature, mark2}));
    EXPECT_EQ(string_.elements().back()->componentsAfter(), 0);
}

TEST_F(GlyphStringTest, MultipleSubstitutionWithNoGlyphsDeletes) {
    string({f, x, i});
    auto atX = ++string_.begin(0);
    // After a deletion the returned position is that of the following element, or the end when the
    // last one goes, so a caller can carry on from it.
    auto next = string_.substituteMultiple(atX, {});
    EXPECT_EQ(glyphs(), (std::vector<GlyphId>{f, i}));
    EXPECT_EQ(next->glyphId(), i);

    auto atI = string_.substituteMultiple(string_.begin(0), {});
    EXPECT_EQ(atI->glyphId(), i);
    EXPECT_TRUE(string_.substituteMultiple(atI, {}) == string_.end(0));
    EXPECT_TRUE(string_.elements().empty());
}

TEST_F(GlyphStringTest, MultipleSubstitutionInsertsAfterThePosition) {
    string({plain, f, i});
    // The element at the position takes the first glyph, x, and the others go in behind it. The
    // result stays on x, whose advance is 500 + 8 = 508.
    auto result = string_.substituteMultiple(string_.begin(0), {x, y, component});
    EXPECT_EQ(glyphs(), (std::vector<GlyphId>{x, y, component, f, i}));
    EXPECT_TRUE(result == string_.begin(0));
    EXPECT_EQ(result->glyphId(), x);
    EXPECT_EQ(result->advance(), 508);
}

TEST_F(GlyphStringTest, MultipleSubstitutionUndoesALigatureAroundItsMarks) {
    string({f, mark2, i, mark3});
    auto last = string_.begin(ignoreMarks);
    ++ ++last;
    string_.ligate(string_.begin(ignoreMarks), last, ligature);
    // The ligated string is ligature, mark2, mark3, with counts 1 and 0. The second glyph, i, must
    // follow mark2, which still has one component after it, and precede mark3, which has none; the
    // count of mark2 then drops to 0.
    string_.substituteMultiple(string_.begin(ignoreMarks), {f, i});
    EXPECT_EQ(glyphs(), (std::vector<GlyphId>{f, mark2, i, mark3}));
    for (const auto& element : string_.elements()) EXPECT_EQ(element->componentsAfter(), 0);
}

TEST_F(GlyphStringTest, AttachingPutsTheMarkAnchorOnTheBaseAnchor) {
    string({0, mark2});  // glyph 0 has advance 500
    auto base = string_.begin(0);
    auto mark = base;
    ++mark;
    // The mark is drawn after the base has advanced by 500, so x is 250 - 0 - 500 = -250; y is 700
    // - 650 = 50.
    mark->attachTo(anchor(0, 650), base, anchor(250, 700));
    EXPECT_EQ(mark->offset(), (Coordinates{-250, 50}));
}

TEST_F(GlyphStringTest, AttachingAccountsForTheBaseOffsetAndEveryAdvanceBetween) {
    string({f, x, mark2});  // advances 501 and 508
    auto base = string_.begin(0);
    base->adjustPosition(30, -40, 0, 0);
    auto mark = base;
    ++ ++mark;
    // This offset must vanish: attaching sets the position outright. The result is (-739, 60),
    // with the advances of both f and x taken off because the mark comes after them.
    mark->adjustPosition(1000, 1000, 0, 0);
    mark->attachTo(anchor(10, 600), base, anchor(250, 700));
    EXPECT_EQ(mark->offset(), (Coordinates{30 + 250 - 501 - 508 - 10, -40 + 700 - 600}));
}

TEST_F(GlyphStringTest, ValueRecordsAdjustTheElement) {
    string({f});
    auto position = string_.begin(0);
    position->adjustPosition(11, 12, 0, 0);

    // Format 0x00F4 selects the x advance (0x0004) and the four device offsets (0x00F0), so the
    // record is one value of 120 and four offsets. It has no placement, yet applying it clears the
    // offset set above; the advance becomes 501 + 120 = 621.
    Bytes bytes = Bytes().i16(120).u16(1).u16(2).u16(3).u16(4);
    OpenType::DataPointer data = bytes.pointer();
    auto noDevices = [] { return OpenType::ValueDevices(); };
    OpenType::ValueRecord(0x00F4, data).apply(position, noDevices);
    EXPECT_EQ(position->advance(), 621);
    EXPECT_EQ(position->offset(), (Coordinates{0, 0}));

    position->adjustPosition(11, 12, 0, 0);
    OpenType::DataPointer nothing = Bytes().pointer();
    OpenType::ValueRecord(0x0000, nothing).apply(position, noDevices);
    EXPECT_EQ(position->offset(), (Coordinates{0, 0})) << "an empty record still resets the offset";
    EXPECT_EQ(position->advance(), 621);
}

TEST(GlyphStringGdef, ADamagedGdefGivesAWarningAndNoClasses) {
    std::string path = testing_support::minimalFont(4).table("GDEF", Bytes().u32(0x00010002)).write();
    testing_support::RecordingFont font;
    font.read(path.c_str());
    GlyphElement element(1, &font);
    EXPECT_EQ(element.glyphClass(), 0);
    EXPECT_EQ(element.advance(), 501);
    EXPECT_EQ(font.warnings, std::vector<std::string>{"Font \"" + path +
                                                      "\", extracting 'GDEF' table: Unknown table version: 10002."});
}

// Asked again, a GDEF that failed gives the same lines as decoding it again
// under the context of the new request: here two warnings of its glyph class
// definition, then its error.
TEST(GlyphStringGdef, EveryElementRepeatsTheWarningsAndErrorOfAFailedGdef) {
    // The offset 6 points back into the header, at the zero word, which is then read as the format
    // of a class definition. The table also ends after 8 bytes, short of the 12 of a version 1.0
    // header.
    Bytes gdef = Bytes().u32(0x00010000).u16(6).u16(0);
    std::string path = testing_support::minimalFont(4).table("GDEF", gdef).write();
    testing_support::RecordingFont font;
    font.read(path.c_str());
    GlyphElement first(1, &font);
    ASSERT_EQ(font.warnings.size(), 3u);
    std::vector<std::string> once = font.warnings;
    std::string fontLine = "Font \"" + path + "\", ";
    EXPECT_EQ(once[0], fontLine + "extracting 'GDEF' table: Curiously low Glyph Class Table offset: 6.");
    EXPECT_NE(once[1].find("Class definition table will be ignored"), std::string::npos);
    EXPECT_EQ(once[2].rfind(fontLine + "extracting 'GDEF' table: ", 0), 0u) << once[2];

    std::vector<std::string> later = once;
    // The outer context is named right after the font and before the table, so each expected line
    // gets its insertion there.
    for (std::string& line : later) line.insert(fontLine.size(), "later step, ");
    {
        OpenType::ErrorContext context("later step");
        GlyphElement second(2, &font);
        EXPECT_EQ(second.glyphClass(), 0);
        // Asked directly, the font repeats the warnings and throws the error.
        EXPECT_EQ(testing_support::thrownText([&] { font.glyphClass(1); }), later[2]);
    }
    // Three lines from the first element, three from the second, and two from the direct request,
    // whose third line is thrown and not recorded.
    std::vector<std::string> all = once;
    all.insert(all.end(), later.begin(), later.end());
    all.insert(all.end(), later.begin(), later.begin() + 2);
    EXPECT_EQ(font.warnings, all);
}

// DejaVu Sans Mono nudges its cedillas with single adjustments after
// attaching them.
TEST(GlyphStringModes, AnAdjustmentMovesAnAttachedMarkOnlyInFullMode) {
    // In classic mode the later adjustment overwrites the attachment offset, as any other would;
    // in full mode it is added to it, giving (-240, 70).
    struct Case {
        OpenType::LayoutMode mode;
        Coordinates offset;
    } cases[] = {{OpenType::LayoutMode::classic, {10, 20}}, {OpenType::LayoutMode::full, {-250 + 10, 50 + 20}}};
    std::string path = testing_support::minimalFont(4).write();
    for (const Case& c : cases) {
        testing_support::RecordingFont font(c.mode);
        font.read(path.c_str());
        GlyphString string(&font);
        string.fill({0x40, 0x41});  // glyph 0 (advance 500) and glyph 1
        auto base = string.begin(0);
        auto mark = base;
        ++mark;
        mark->adjustPosition(1000, 1000, 0, 0);  // replaced by the attachment in both modes
        mark->attachTo(anchor(0, 650), base, anchor(250, 700));
        mark->adjustPosition(10, 20, 0, 0);
        string.resolveAttachments();
        EXPECT_EQ(mark->offset(), c.offset);
        // Setting even the same glyph id cuts the attachment, so in full mode too the next
        // adjustment stands alone.
        mark->setGlyphId(1);  // a new glyph is no longer attached
        mark->adjustPosition(10, 20, 0, 0);
        EXPECT_EQ(mark->offset(), (Coordinates{10, 20}));
    }
}

}  // namespace
