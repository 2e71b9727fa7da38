/*
 * Builds small font files, reads them through a font object and checks exact error and warning
 * texts, glyphs, names, metrics, mappings and rewritten bytes. A typical test starts from a
 * minimal font, swaps or drops tables, reads the file, queries or changes the font, then writes it
 * and reads the copy with a second font object. Reading leaves glyphs and mappings undecoded until
 * they are asked for, so the first such call is where their errors and warnings arise. The calls
 * made before a write matter too: they decide which tables are rebuilt from decoded data and which
 * keep their bytes.
 */
#include "opentype/font/font.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "opentype/glyf/glyph.h"
#include "opentype/tables/cmap_table.h"
#include "opentype/tables/head_table.h"
#include "opentype/tables/hhea_table.h"
#include "opentype/tables/maxp_table.h"
#include "support/font_builder.h"
#include "support/glyph_points.h"
#include "support/outline_font.h"
#include "support/recording_font.h"
#include "support/recording_progress.h"
#include "support/sfnt_directory.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::GlyphId;
using OpenType::Tag;
using testing_support::Bytes;
using testing_support::CodeMap;
using testing_support::GlyphSpec;
using testing_support::minimalFont;
using testing_support::RecordingFont;
using testing_support::RecordingProgress;

// Copies the characters into a std::string, so that expectations can compare with literals and
// print readable text on failure.
std::string str(const util::shared_string& text) { return std::string(text.begin(), text.end()); }

// The full text, context included, of the exception the action throws.
template <class Action>
std::string errorText(Action action) {
    try {
        action();
    } catch (const OpenType::Exception& error) {
        return str(error.text());
    }
    // Stands for success in the expectations. It differs from every expected message, as those all
    // begin with the quoted font path. Exceptions of other types are not caught here and fail the
    // test on their own.
    return "no error";
}

// The outermost context of each error and warning. Expectations append the inner contexts, each
// introduced by a comma, and then the message itself.
std::string fontLine(const std::string& path) { return "Font \"" + path + "\""; }

// Asks for the table as a required one, so a missing table throws instead of giving empty bytes
// that might compare equal.
std::vector<uint8_t> tableBytes(OpenType::Font& font, const Tag& tag) {
    return testing_support::blockBytes(font.find(tag, true)->serialise());
}

// Keyed by code, so comparisons look at which code maps to which glyph and not at the order in
// which the subtable yields its mappings.
CodeMap mappingsOf(const util::counted_ptr<OpenType::CmapEncodingRecord>& record) {
    CodeMap mappings;
    for (const auto& mapping : record->subtable->mappings()) mappings[mapping.code] = mapping.glyph;
    return mappings;
}

// The mappings of minimalFont(glyphCount): code 0x40 + i to glyph i.
CodeMap minimalMappings(uint16_t glyphCount) {
    // Starts at 1 because glyph 0 has no code: for three glyphs the result is 0x41 to 1 and 0x42
    // to 2.
    CodeMap mappings;
    for (uint16_t i = 1; i < glyphCount; ++i) mappings[0x40u + i] = i;
    return mappings;
}

// Each call writes to the same file name, so a copy replaces the one before it. Read what you need
// from a copy before calling this again.
std::string writtenCopy(OpenType::Font& font) {
    std::string path = testing_support::temporaryDirectory() + "/written.ttf";
    font.write(path.c_str());
    return path;
}

// The 'head' table is fetched while the file is being read, so its absence already fails read()
// and not some later query.
TEST(Font, ReadRejectsAFontWithoutHead) {
    std::string path = minimalFont(3).without("head").write();
    RecordingFont font;
    EXPECT_EQ(errorText([&] { font.read(path.c_str()); }),
              fontLine(path) + ", extracting 'head' table: No 'head' table was found.");
}

// The font itself reads without complaint; the missing table only shows once glyphs are needed.
// All three entry points end in the same extraction, and the expected texts differ just in the
// context that the entry point puts in front of it.
TEST(Font, GlyphsNeedThePostTable) {
    std::string path = minimalFont(3).without("post").write();
    struct Case {
        std::function<void(RecordingFont&)> action;
        std::string context;
    };
    const Case cases[] = {
        {[](RecordingFont& font) { font.glyph(0); }, ""},
        {[](RecordingFont& font) {
             font.addGlyph(util::make_counted<OpenType::Glyph>("new", OpenType::HorizontalMetric{}));
         },
         ", adding glyph"},
        {[](RecordingFont& font) { font.extractGlyphNames(); }, ", extracting glyph names"},
    };
    for (const Case& c : cases) {
        // A new font for each case, so that every action is the first to request glyph data and
        // none sees what a failed extraction before it left behind.
        RecordingFont font;
        font.read(path.c_str());
        EXPECT_EQ(errorText([&] { c.action(font); }),
                  fontLine(path) + c.context +
                      ", extracting glyph data, extracting 'post' table: No 'post' table was found.");
    }
}

// Passing false to an accessor allows the table itself to be absent, but does not extend to the
// tables needed to decode it. Here 'hmtx' and 'loca' are present while 'hhea' or 'maxp' is not,
// which must still throw.
TEST(Font, GlyphTableDependenciesAreRequiredEvenWhenTheTableIsNot) {
    struct Case {
        std::vector<std::string> missing;
        bool loca;  // else 'hmtx'
        std::string error;
    };
    // With both dependencies missing, the first one named is reported.
    const Case cases[] = {
        {{"hhea"}, false, ", extracting 'hmtx' table, extracting 'hhea' table: No 'hhea' table was found."},
        {{"hhea", "maxp"}, false, ", extracting 'hmtx' table, extracting 'hhea' table: No 'hhea' table was found."},
        {{"maxp"}, true, ", extracting 'loca' table, extracting 'maxp' table: No 'maxp' table was found."},
    };
    for (const Case& c : cases) {
        testing_support::FontBuilder builder = minimalFont(3);
        // The builder is changed in place, so the returned value can be dropped and a case can
        // remove several tables in turn.
        for (const std::string& tag : c.missing) builder.without(tag);
        std::string path = builder.write();
        RecordingFont font;
        font.read(path.c_str());
        // Both branches are cast to void to give the conditional expression one type, whatever the
        // two accessors return.
        EXPECT_EQ(errorText([&] { c.loca ? (void)font.loca(false) : (void)font.hmtx(false); }),
                  fontLine(path) + c.error);
        // The contrast to the cases above: the minimal font has no 'OS/2' table, and for an
        // optional table that is absent the accessor yields a false value without throwing.
        EXPECT_FALSE(font.os2(false));
    }
}

// Bytes [from, to) of the given ones.
Bytes slice(const Bytes& bytes, size_t from, size_t to) {
    // The end is exclusive, so slices 0 to 24 and 24 to 29 split a 29-byte glyph with no byte lost
    // or doubled. Equal bounds give an empty result; the end must not pass the size of the input.
    Bytes part;
    for (size_t i = from; i < to; ++i) part.u8(bytes.data()[i]);
    return part;
}

// Compares the space 'loca' grants a glyph with the bytes its outline takes. The triangle takes 29
// bytes: three more make 32, a multiple of 4, and pass silently, while six more make 35 and cause
// a warning. Data reaching beyond the granted space is an error, as are a contour count of 0 or
// below and contour endpoints that do not increase.
TEST(Font, GlyphDataExtent) {
    struct Case {
        const char* name;
        Bytes glyph5;
        Bytes glyph6;
        std::string error;
        std::vector<std::string> warnings;
    };
    // Glyph 6, the last one, stays empty where it can: after a gap the glyph
    // positions are no longer multiples of 4, so glyph data there would show
    // a gap of its own.
    const Bytes triangle = testing_support::triangleGlyph(5);
    const Bytes empty;
    // Goes between the font path and the message, both for errors and for warnings, since both
    // arise inside the same extraction.
    const std::string context = ", extracting glyph data: ";
    const std::vector<Case> cases = {
        {"gap of 6 bytes",
         Bytes(triangle).zeros(6),
         empty,
         "",
         {context + "Gap between glyph data positions in glyph 5."}},
        {"gap of 3 bytes", Bytes(triangle).zeros(3), empty, "", {}},
        {"no contours", Bytes().i16(0).zeros(10), empty, context + "Invalid number of contours in glyph 5: 0.", {}},
        {"-2 contours", Bytes().i16(-2).zeros(10), empty, context + "Invalid number of contours in glyph 5: -2.", {}},
        {"damaged outline",
         Bytes().i16(2).zeros(8).u16(3).u16(3),
         empty,
         context + "Error in contour endpoints: 3 follows 3.",
         {}},
        // 'loca' ends glyph 5 five bytes before its data does.
        {"overlap",
         slice(triangle, 0, 24),
         slice(triangle, 24, 29).append(testing_support::triangleGlyph(6)),
         context + "Overlapping glyph data in glyph 5.",
         {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::vector<Bytes> glyphs = testing_support::minimalGlyphs(7);
        glyphs[5] = each.glyph5;
        glyphs[6] = each.glyph6;
        // Builds both tables from one list, so the offsets in 'loca' match the altered lengths in
        // 'glyf'. Replacing only one of them would shift the glyphs against their offsets.
        testing_support::GlyphTables data = testing_support::glyphTables(glyphs);
        std::string path = minimalFont(7).table("glyf", data.glyf).table("loca", data.loca).write();
        RecordingFont font;
        font.read(path.c_str());
        // Asking for glyph 0 extracts all glyphs, which is why the trouble with glyph 5 shows up
        // here.
        std::string error = errorText([&] { font.glyph(0); });
        EXPECT_EQ(error, each.error.empty() ? "no error" : fontLine(path) + each.error);
        std::vector<std::string> expected;
        for (const std::string& warning : each.warnings) expected.push_back(fontLine(path) + warning);
        // Compares the whole list, so the cases that expect no warning also fail if an unexpected
        // one turns up.
        EXPECT_EQ(font.warnings, expected);
    }
}

TEST(Font, GlyphExtractionReportsEveryGlyph) {
    std::string path = minimalFont(4).write();
    RecordingFont font;
    font.read(path.c_str());
    // Both tasks report to one progress object, and the reported values add up over the tasks. The
    // data task has a share of 1, so the names begin at 1 and advance by a quarter for each of the
    // four glyphs: 1, 1.25, 1.5, 1.75. The data task counts in fifths because 'loca' has one
    // offset more than there are glyphs.
    RecordingProgress progress;
    auto data = util::make_counted<OpenType::ProgressTask>(1.0, 1.0);
    auto names = util::make_counted<OpenType::ProgressTask>(1.0, 1.0);
    // The tasks are registered in the order in which they run below; the expected sums rely on the
    // data task coming first.
    progress.addTask(data);
    progress.addTask(names);
    font.extractGlyphData(data.get());
    font.extractGlyphNames(names.get());
    // Glyph data over the five 'loca' offsets, then names over the four glyphs.
    EXPECT_EQ(progress.reports, std::vector<double>({0, 0, 1.0 / 5, 2.0 / 5, 3.0 / 5, 1, 1.25, 1.5, 1.75}));
}

// The number after "max" in the message is the glyph count, one above the last valid index. With
// 250 glyphs, index 249 succeeds, and 250 is the first to fail.
TEST(Font, GlyphIndexOutOfBounds) {
    std::string path = minimalFont(250).write();
    RecordingFont font;
    font.read(path.c_str());
    EXPECT_EQ(str(font.glyph(249)->name()), "glyph249");
    EXPECT_EQ(errorText([&] { font.glyph(300); }), fontLine(path) + ": Glyph index 300 out of bounds ( max 250).");
    EXPECT_EQ(errorText([&] { font.glyph(250); }), fontLine(path) + ": Glyph index 250 out of bounds ( max 250).");
}

TEST(Font, ExtractedGlyphsCarryNamesAndMetrics) {
    std::string path = minimalFont(4).write();
    RecordingFont font;
    font.read(path.c_str());
    EXPECT_EQ(font.numGlyphs(), 4);
    OpenType::GlyphPtr empty = font.glyph(0);
    OpenType::GlyphPtr triangle = font.glyph(3);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(str(empty->name()), ".notdef");
    // Metrics compare as advance width, then left side bearing. In the minimal font the advance is
    // 500 plus the glyph index, so glyph 3 has 503, and a metric taken from a neighbouring glyph
    // would be noticed.
    EXPECT_EQ(empty->metric(), (OpenType::HorizontalMetric{500, 0}));
    EXPECT_EQ(str(triangle->name()), "glyph3");
    EXPECT_EQ(triangle->metric(), (OpenType::HorizontalMetric{503, 10}));
    EXPECT_EQ(triangle->numPoints(), 3);
    // The glyph list replaces these tables until the font is written.
    for (Tag tag : {Tag("glyf"), Tag("loca"), Tag("hmtx")}) EXPECT_FALSE(font.find(tag, false)) << str(tag.text());
    EXPECT_TRUE(font.warnings.empty());
}

// A font of five glyphs uses indices 0 to 4, so the first addition must get 5, and the count must
// follow at once without a write in between.
TEST(Font, AddedGlyphsGetConsecutiveIndices) {
    std::string path = minimalFont(5).write();
    RecordingFont font;
    font.read(path.c_str());
    EXPECT_EQ(font.numGlyphs(), 5);
    for (GlyphId expected : {5, 6, 7}) {
        auto glyph = util::make_counted<OpenType::Glyph>("added", OpenType::HorizontalMetric{300, 0});
        EXPECT_EQ(font.addGlyph(glyph), expected);
        EXPECT_EQ(font.numGlyphs(), expected + 1);
        // Compares pointers: the font hands back the very object that was added, not a copy of it.
        EXPECT_EQ(font.glyph(expected), glyph);
    }

    // The additions must survive a round trip: 5 glyphs read and 3 added make 8, the last at index
    // 7 with its name and metric.
    RecordingFont written;
    written.read(writtenCopy(font).c_str());
    EXPECT_EQ(written.numGlyphs(), 8);
    EXPECT_EQ(str(written.glyph(7)->name()), "added");
    EXPECT_EQ(written.glyph(7)->metric(), (OpenType::HorizontalMetric{300, 0}));
}

// Names need not be unique. Where several glyphs share one, the lowest index wins, so "twice"
// gives 1 and not 2.
TEST(Font, FindsGlyphsByNameAddedOnesToo) {
    std::string path = minimalFont(3).table("post", testing_support::postBytes({".notdef", "twice", "twice"})).write();
    RecordingFont font;
    font.read(path.c_str());
    EXPECT_EQ(font.glyphNamed("twice"), GlyphId(1));
    EXPECT_EQ(font.glyphNamed(".notdef"), GlyphId(0));
    // An absent name gives no value rather than 0, because 0 is a valid answer, namely for
    // ".notdef". The next check makes sure that a mere prefix of a name does not match.
    EXPECT_EQ(font.glyphNamed("absent"), std::nullopt);
    EXPECT_EQ(font.glyphNamed("twic"), std::nullopt);
    // Enough glyphs for the index to grow several times.
    for (uint32_t i = 0; i < 100; ++i)
        font.addGlyph(util::make_counted<OpenType::Glyph>("added" + util::decimal(i), OpenType::HorizontalMetric{}));
    // This third "twice" gets index 103, after 3 original and 100 added glyphs. It must not
    // displace the first entry, not even after the index has grown.
    font.addGlyph(util::make_counted<OpenType::Glyph>("twice", OpenType::HorizontalMetric{}));
    // The additions start at index 3, so "added0" is glyph 3 and "added99" is glyph 102. The loop
    // stops at the first mismatch instead of reporting a hundred follow-on failures.
    for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(font.glyphNamed("added" + util::decimal(i)), GlyphId(3 + i)) << i;
    EXPECT_EQ(font.glyphNamed("twice"), GlyphId(1));
}

// A font written twice, with a glyph added in between, gives each time the
// file of its glyphs then, and its own table list is never changed.
TEST(Font, WritingLeavesTheFontAsItWas) {
    std::string path = minimalFont(5).write();
    RecordingFont font;
    font.read(path.c_str());
    font.addGlyph(util::make_counted<OpenType::Glyph>("first", OpenType::HorizontalMetric{300, 0}));
    // Decodes every table before the list is taken, so the comparison further down covers a font
    // that holds all its tables.
    font.extractAllTables();
    std::vector<Tag> tags;
    for (const OpenType::TablePtr& table : font.tables()) tags.push_back(table->tag());
    // The bytes are loaded into memory here because the next copy overwrites the same file. The
    // second write, with nothing changed in between, must give identical bytes.
    std::vector<uint8_t> first = testing_support::readFile(writtenCopy(font));
    EXPECT_EQ(testing_support::readFile(writtenCopy(font)), first);
    font.addGlyph(util::make_counted<OpenType::Glyph>("second", OpenType::HorizontalMetric{400, 0}));

    RecordingFont written;
    written.read(writtenCopy(font).c_str());
    std::vector<Tag> after;
    for (const OpenType::TablePtr& table : font.tables()) after.push_back(table->tag());
    // Compares the tags in sequence, so a table that was added, removed or moved by any of the
    // three writes would show.
    EXPECT_EQ(after, tags);
    EXPECT_EQ(written.numGlyphs(), 7);
    EXPECT_EQ(str(written.glyph(5)->name()), "first");
    EXPECT_EQ(str(written.glyph(6)->name()), "second");
    EXPECT_EQ(written.glyph(6)->metric(), (OpenType::HorizontalMetric{400, 0}));
    EXPECT_TRUE(font.warnings.empty());
}

// The first font has a 'cmap' whose single subtable belongs to platform 0; only platform 3
// subtables serve as a source of mappings, so the lookup throws although code 0x41 is present in
// the file.
TEST(Font, MappingExtractionErrors) {
    std::string noMicrosoft =
        minimalFont(3)
            .table("cmap", testing_support::cmapTable({{0, 3, testing_support::format4Subtable({{0x41, 1}})}}))
            .write();
    RecordingFont font;
    font.read(noMicrosoft.c_str());
    EXPECT_EQ(errorText([&] { font.charToGlyph(0x41); }),
              fontLine(noMicrosoft) + ", extracting glyph mappings: No Microsoft Unicode mapping table found.");

    std::string path = minimalFont(3).write();
    RecordingFont other;
    other.read(path.c_str());
    // Three glyphs have indices 0 to 2, so 3 is the lowest index that must be refused as the
    // target of a mapping.
    EXPECT_EQ(errorText([&] { other.addMapping(0x50, 3); }),
              fontLine(path) + ": Cannot add mapping to non-existing glyph 3.");
}

TEST(Font, AddingAMappingReplacesAnExistingOne) {
    std::string path = minimalFont(6).write();
    RecordingFont font;
    font.read(path.c_str());
    EXPECT_EQ(font.charToGlyph(0x41), 1);
    // A code without a mapping yields glyph 0 instead of an error.
    EXPECT_EQ(font.charToGlyph(0x30), 0);
    font.addMapping(0x41, 5);
    EXPECT_EQ(font.charToGlyph(0x41), 5);

    RecordingFont written;
    written.read(writtenCopy(font).c_str());
    EXPECT_EQ(written.charToGlyph(0x41), 5);
    // The neighbouring code is checked as well, to show that replacing one mapping leaves the
    // others in the written file.
    EXPECT_EQ(written.charToGlyph(0x42), 2);
}

// Code 0x1F600 does not fit the 16-bit codes of a format 4 subtable. Writing therefore has to
// create a format 12 subtable for platform 3, encoding 10, which holds all mappings and not just
// the new one, while the subtable for encoding 1 keeps exactly the old ones.
TEST(Font, SupplementaryCodeOnABmpOnlyFontCreatesAFullSubtable) {
    std::string path = minimalFont(6).write();
    RecordingFont font;
    font.read(path.c_str());
    font.addMapping(0x1F600, 3);
    EXPECT_EQ(font.charToGlyph(0x1F600), 3);
    EXPECT_EQ(font.charToGlyph(0x42), 2);

    RecordingFont written;
    written.read(writtenCopy(font).c_str());
    auto cmap = written.cmap(true);
    // The arguments are platform, encoding and language, followed by whether the subtable is
    // required; with true, a missing one is an error and not a null result to dereference.
    auto full = cmap->findSubtable(3, 10, 0, true);
    CodeMap expectedFull = minimalMappings(6);
    expectedFull[0x1F600] = 3;
    EXPECT_EQ(full->subtable->format(), 12);
    EXPECT_EQ(mappingsOf(full), expectedFull);
    EXPECT_EQ(mappingsOf(cmap->findSubtable(3, 1, 0, true)), minimalMappings(6));
    EXPECT_TRUE(font.warnings.empty());
}

TEST(Font, FullOnlyFontIsWrittenWithABmpSubtable) {
    // U+FFFF is left out of the format 4 subtable like the supplementary
    // codes: its final segment claims that code.
    CodeMap full = {{0x41, 1}, {0x42, 2}, {0xFFFD, 3}, {0xFFFF, 2}, {0x10000, 4}, {0x1F600, 5}};
    std::string path =
        minimalFont(6)
            .table("cmap", testing_support::cmapTable({{3, 10, testing_support::format12Subtable(full)}}))
            .write();
    RecordingFont font;
    font.read(path.c_str());
    // Lookups work from the full subtable alone, before any subtable for encoding 1 exists.
    EXPECT_EQ(font.charToGlyph(0x1F600), 5);

    RecordingFont written;
    written.read(writtenCopy(font).c_str());
    auto cmap = written.cmap(true);
    // Of the six codes, 0xFFFF, 0x10000 and 0x1F600 are left out, so three remain. The full
    // subtable still carries all six.
    auto bmp = cmap->findSubtable(3, 1, 0, true);
    EXPECT_EQ(bmp->subtable->format(), 4);
    EXPECT_EQ(mappingsOf(bmp), (CodeMap{{0x41, 1}, {0x42, 2}, {0xFFFD, 3}}));
    EXPECT_EQ(mappingsOf(cmap->findSubtable(3, 10, 0, true)), full);
}

TEST(Font, MappingsToGlyphsTheFontLacksAreDroppedOnDecoding) {
    // Five glyphs: index 5 and beyond name nothing.
    std::string path =
        minimalFont(5)
            .table("cmap", testing_support::cmapTable(
                               {{3, 1, testing_support::format4Subtable({{0x41, 1}, {0x42, 5}, {0x43, 4}})}}))
            .write();
    RecordingFont font;
    font.read(path.c_str());
    // The mapping to glyph 5 is gone, so the lookup gives 0 as for an unmapped code. Code 0x43
    // stays, as its glyph 4 is the last valid index.
    EXPECT_EQ(font.charToGlyph(0x42), 0);
    EXPECT_EQ(font.charToGlyph(0x43), 4);
    // Exactly one warning in spite of two lookups: the mappings are decoded once, and the warning
    // states how many were dropped instead of listing each.
    EXPECT_EQ(font.warnings, std::vector<std::string>{fontLine(path) +
                                                      ", extracting glyph mappings, extracting 'cmap' table: Dropped 1 "
                                                      "mappings to glyph indices at or above the glyph count 5 from "
                                                      "mapping table for platform 3 encoding 1 language 0."});
    RecordingFont written;
    written.read(writtenCopy(font).c_str());
    EXPECT_EQ(mappingsOf(written.cmap(true)->findSubtable(3, 1, 0, true)), (CodeMap{{0x41, 1}, {0x43, 4}}));
    // The dropped mapping is not written back, so reading the copy gives no cause for the same
    // warning.
    EXPECT_TRUE(written.warnings.empty());
}

// Code 0x41 agrees in both subtables and passes silently. Code 0x42, decimal 66 in the warning,
// maps to 2 in one and 4 in the other, and the full subtable's 4 is kept. Codes found in only one
// of them, 0x43 and 0x1F600, are both kept.
TEST(Font, BothSubtablesMergeWithTheFullOneWinning) {
    CodeMap bmp = {{0x41, 1}, {0x42, 2}, {0x43, 3}};
    CodeMap full = {{0x41, 1}, {0x42, 4}, {0x1F600, 5}};
    std::string path =
        minimalFont(6)
            .table("cmap", testing_support::cmapTable({{3, 1, testing_support::format4Subtable(bmp)},
                                                       {3, 10, testing_support::format12Subtable(full)}}))
            .write();
    RecordingFont font;
    font.read(path.c_str());
    EXPECT_EQ(font.charToGlyph(0x43), 3);
    EXPECT_EQ(font.charToGlyph(0x42), 4);
    EXPECT_EQ(font.warnings, std::vector<std::string>{
                                 fontLine(path) + ", extracting glyph mappings: Different glyph indices for code 66."});

    RecordingFont written;
    written.read(writtenCopy(font).c_str());
    // Both subtables are written from the merged mappings: the full one gains 0x43, and the
    // smaller one takes over glyph 4 for 0x42 but leaves out 0x1F600, which is beyond its range.
    auto cmap = written.cmap(true);
    EXPECT_EQ(mappingsOf(cmap->findSubtable(3, 10, 0, true)), (CodeMap{{0x41, 1}, {0x42, 4}, {0x43, 3}, {0x1F600, 5}}));
    EXPECT_EQ(mappingsOf(cmap->findSubtable(3, 1, 0, true)), (CodeMap{{0x41, 1}, {0x42, 4}, {0x43, 3}}));
}

TEST(Font, UntouchedGlyphTablesPassThrough) {
    std::string path = minimalFont(5).write();
    RecordingFont original;
    original.read(path.c_str());
    RecordingFont font;
    font.read(path.c_str());
    // Decodes the mappings but no glyph, so the write has no glyph list from which to rebuild the
    // six tables compared below; they must come out byte for byte as they were.
    font.charToGlyph(0x41);

    RecordingFont written;
    written.read(writtenCopy(font).c_str());
    for (Tag tag : {Tag("glyf"), Tag("loca"), Tag("hmtx"), Tag("maxp"), Tag("hhea"), Tag("post")}) {
        EXPECT_EQ(tableBytes(written, tag), tableBytes(original, tag)) << str(tag.text());
    }
}

// Apple's 'true' is read in full layout mode only, and written back as read.
TEST(Font, FullLayoutModeReadsTheSfntVersionTrue) {
    const uint32_t appleTrue = 0x74727565, cff = 0x4F54544F;
    struct Case {
        uint32_t version;
        OpenType::LayoutMode mode;
        std::string error;
    } cases[] = {
        {appleTrue, OpenType::LayoutMode::classic, "Unknown sfnt version: 74727565"},
        {appleTrue, OpenType::LayoutMode::full, ""},
        {0x00010000, OpenType::LayoutMode::full, ""},
        {cff, OpenType::LayoutMode::full, "Unknown sfnt version: 4F54544F"},
    };
    for (const Case& c : cases) {
        // Writes the same tables under another version number, so only the first four bytes of the
        // file decide the outcome of each case.
        std::string path = minimalFont(5).write("font.ttf", c.version);
        RecordingFont font(c.mode);
        std::string error = errorText([&] { font.read(path.c_str()); });
        // A case with an error ends here, as nothing was read that could be looked up or written.
        if (!c.error.empty()) {
            EXPECT_EQ(error, fontLine(path) + ", reading from file: " + c.error + ".");
            continue;
        }
        EXPECT_EQ(error, "no error");
        font.charToGlyph(0x41);
        std::vector<uint8_t> written = testing_support::readFile(writtenCopy(font));
        // The sfnt version fills the first four bytes of a font file, most significant byte first.
        EXPECT_EQ(testing_support::bigEndian(written, 0, 4), c.version);
    }
}

TEST(Font, AnUnknownOS2VersionFailsOnlyWhenEveryTableIsDecoded) {
    Bytes os2 = Bytes().u16(4);
    // After the two version bytes, each byte holds its own offset, up to 100 bytes in all, so that
    // lost or displaced bytes would show in the final comparison.
    for (uint8_t i = 2; i < 100; ++i) os2.u8(i);
    std::string path = minimalFont(3).table("OS/2", os2).write();
    RecordingFont decodingAll;
    decodingAll.read(path.c_str());
    // The lookup of all tables reaches 'OS/2' and throws. The second font below never asks for
    // that table, so it can change a mapping and write, and the undecoded bytes are carried over.
    EXPECT_EQ(errorText([&] { decodingAll.extractAllTables(); }),
              fontLine(path) + ", extracting 'OS/2' table: Unknown table version 4.");

    RecordingFont font;
    font.read(path.c_str());
    font.addMapping(0x50, 1);
    RecordingFont written;
    written.read(writtenCopy(font).c_str());
    EXPECT_EQ(tableBytes(written, Tag("OS/2")), os2.data());
}

// The glyphs of a font are kept encoded in blocks of a few hundred kilobytes:
// about 300 KB of them fill more than one. Every glyph must decode to its
// points from its block, and again from the written 'glyf' where it keeps
// its bytes once written.
TEST(Font, GlyphsKeptAcrossSeveralBlocksDecodeAndWriteAsRead) {
    const uint16_t count = 700;
    const uint16_t points = 150;
    std::vector<GlyphSpec> specs;
    for (uint16_t i = 0; i < count; ++i) specs.push_back({points, static_cast<int16_t>(i % 50), 500, 0});
    std::string path = testing_support::outlineFont(specs, {}).write();
    // Each glyph's polygon: x from xMin in steps of 10, y 100, 0, 100, ...
    auto expected = [&](uint16_t glyph) {
        testing_support::Contour contour;
        for (uint16_t j = 0; j < points; ++j)
            contour.push_back(testing_support::on(static_cast<int16_t>(glyph % 50 + 10 * j), j % 2 == 0 ? 100 : 0));
        return std::vector<testing_support::Contour>{contour};
    };
    RecordingFont font;
    font.read(path.c_str());
    // Extracts all glyphs, so the write below works from the encoded blocks and not from the
    // original tables.
    font.glyph(0);
    std::string written = writtenCopy(font);
    RecordingFont reread;
    reread.read(written.c_str());
    // Read backwards, so that no glyph is decoded right after its neighbour.
    for (GlyphId i = count; i-- > 0;) {
        EXPECT_EQ(testing_support::contoursOf(font.glyph(i)->points()), expected(i)) << i;
        EXPECT_EQ(testing_support::contoursOf(reread.glyph(i)->points()), expected(i)) << i;
        // The last of the 150 points lies 149 steps of 10 to the right of the first, hence the
        // 1490 added to xMin. The y values alternate between 100 and 0.
        EXPECT_EQ(reread.glyph(i)->bounds(),
                  OpenType::BoundingBox({static_cast<int16_t>(i % 50), 0, static_cast<int16_t>(i % 50 + 1490), 100}))
            << i;
    }
}

TEST(Font, WritingRebuildsTheGlyphTables) {
    // Tables never decoded keep their bytes, lengths that are no multiple of 4 included.
    const Bytes name = Bytes().u16(0).u16(0).u16(6).u8(7);
    // This table has 10 bytes and the one above 7, so both need padding in the file, and the
    // padding must not count as content when they are read back.
    const Bytes signature = Bytes().u32(1).u16(0).u8(9).u8(8).u8(7).u8(6);
    std::string path = minimalFont(5).table("name", name).table("DSIG", signature).write();
    RecordingFont font;
    font.read(path.c_str());
    // Requesting one glyph extracts them all, and from then on the glyph tables are rebuilt on
    // writing. Without this call they would pass through unchanged and the test would prove
    // little.
    font.glyph(0);

    RecordingFont written;
    written.read(writtenCopy(font).c_str());
    EXPECT_EQ(tableBytes(written, Tag("name")), name.data());
    EXPECT_EQ(tableBytes(written, Tag("DSIG")), signature.data());
    auto head = written.head(true);
    // Format 0 stores offsets halved in 16 bits, which is ample for five tiny glyphs.
    EXPECT_EQ(head->indexToLocFormat(), 0);
    EXPECT_EQ(std::vector<int>({head->xMin(), head->yMin(), head->xMax(), head->yMax()}),
              std::vector<int>({10, 0, 114, 204}));
    // Glyph 4 gives the largest advance, 504, and reaches furthest right, to 114, which leaves a
    // right side bearing of 504 - 114 = 390. The empty glyph 0 has a left side bearing of 0 but no
    // outline, so it does not lower the minimum of 10.
    auto hhea = written.hhea(true);
    EXPECT_EQ(hhea->advanceWidthMax(), 504);
    EXPECT_EQ(hhea->minLeftSideBearing(), 10);
    EXPECT_EQ(hhea->minRightSideBearing(), 390);
    EXPECT_EQ(hhea->xMaxExtent(), 114);
    auto maxp = written.maxp(true);
    EXPECT_EQ(maxp->maxPoints(), 3);
    EXPECT_EQ(maxp->maxComponentDepth(), 1);
    for (GlyphId i = 0; i < 5; ++i) {
        EXPECT_EQ(written.glyph(i)->name(), font.glyph(i)->name());
        EXPECT_EQ(written.glyph(i)->metric(), font.glyph(i)->metric());
    }
}

}  // namespace
