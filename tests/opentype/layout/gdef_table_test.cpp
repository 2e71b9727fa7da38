/*
 * Checks how a font decodes its 'GDEF' table and answers questions about glyph classes, mark
 * attachment classes and mark glyph sets. A fixture writes a ten-glyph font around hand-made table
 * bytes and reads it; the tests then compare the font's answers and its recorded warnings. A
 * damaged definition is dropped with a warning while the others stay in use, but an unknown
 * version or a cut header makes the whole table fail. Classic mode reports such a failure for each
 * glyph element, full mode once.
 */
#include "opentype/layout/gdef_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "opentype/core/exception.h"
#include "opentype/font/font.h"
#include "opentype/layout/glyph_string.h"
#include "support/font_builder.h"
#include "support/layout_tables.h"
#include "support/recording_font.h"
#include "support/table_fixtures.h"

namespace {

using testing_support::Bytes;
using testing_support::classDefFormat2;
using testing_support::gdefTable;
using testing_support::minimalFont;
using testing_support::RecordingFont;

// A font of 10 glyphs with the given 'GDEF' table, read and ready.
struct GdefFont {
    // The file has to be written before read is called, and its path is kept because the warnings
    // quote it.
    explicit GdefFont(const Bytes& gdef, OpenType::LayoutMode mode = OpenType::LayoutMode::classic)
        : path(minimalFont(10).table("GDEF", gdef).write()), font(mode) {
        font.read(path.c_str());
    }
    // The text a warning raised while decoding 'GDEF' prints.
    std::string warning(const std::string& message) const {
        return "Font \"" + path + "\", extracting 'GDEF' table: " + message + ".";
    }

    std::string path;
    RecordingFont font;
};

// Each entry is first glyph, last glyph, class. Glyphs 4 and 5 are the marks (class 3); glyphs 0
// and 7 to 9 are left out and so have class 0.
const Bytes glyphClasses = classDefFormat2({{1, 2, 1}, {3, 3, 2}, {4, 5, 3}, {6, 6, 4}});
const Bytes markClasses = classDefFormat2({{4, 4, 2}, {5, 5, 3}});

TEST(GDEFTable, GivesEachGlyphItsClasses) {
    GdefFont fixture(gdefTable(glyphClasses, markClasses));
    const uint16_t expectedGlyphClass[] = {0, 1, 1, 2, 3, 3, 4, 0, 0, 0};
    const uint16_t expectedMarkClass[] = {0, 0, 0, 0, 2, 3, 0, 0, 0, 0};
    for (OpenType::GlyphId glyph = 0; glyph < 10; ++glyph) {
        EXPECT_EQ(fixture.font.glyphClass(glyph), expectedGlyphClass[glyph]) << glyph;
        EXPECT_EQ(fixture.font.markAttachClass(glyph), expectedMarkClass[glyph]) << glyph;
    }
    EXPECT_TRUE(fixture.font.warnings.empty());
}

TEST(GDEFTable, AGlyphClassAbove4DropsTheGlyphClassDefinitionOnly) {
    // Classes run from 0 to 4, so a single 5 voids the definition: glyph 1 loses its valid class 1
    // as well, while the mark attachment classes stay.
    GdefFont fixture(gdefTable(classDefFormat2({{1, 2, 1}, {4, 4, 5}}), markClasses));
    for (OpenType::GlyphId glyph : {1, 4}) EXPECT_EQ(fixture.font.glyphClass(glyph), 0) << glyph;
    EXPECT_EQ(fixture.font.markAttachClass(5), 3);
    // Without glyph classes no lookup flag skips anything.
    EXPECT_FALSE(OpenType::GlyphElement(1, &fixture.font).isIgnored(0xFF0E));
    EXPECT_EQ(fixture.font.warnings,
              std::vector<std::string>{fixture.warning("Invalid glyph class definition table: it defines more than 5 "
                                                       "classes; Class definition table will be ignored")});
}

TEST(GDEFTable, ABrokenMarkAttachmentDefinitionLeavesTheGlyphClasses) {
    GdefFont fixture(gdefTable(glyphClasses, Bytes().u16(3)));
    EXPECT_EQ(fixture.font.glyphClass(4), 3);
    EXPECT_EQ(fixture.font.markAttachClass(4), 0);
    // Every mark now has mark attachment class 0, so a flag asking for a
    // mark attachment type skips them all.
    EXPECT_TRUE(OpenType::GlyphElement(4, &fixture.font).isIgnored(0x0200));
    EXPECT_FALSE(OpenType::GlyphElement(4, &fixture.font).isIgnored(0x0000));
    EXPECT_EQ(fixture.font.warnings,
              std::vector<std::string>{
                  fixture.warning("Unknown class definition table format 3; Mark attachment table will be ignored")});
}

TEST(GDEFTable, ALowOffsetIsOnlyAWarning) {
    // A class definition at offset 8 overlaps the header: its format is the
    // ligCaretList field (1), its start glyph the markAttachClassDef field
    // (0, so no mark attachment classes).
    Bytes bytes = Bytes().u32(0x00010000).u16(8).u16(0).u16(1).u16(0).u16(3).u16(1).u16(2).u16(3);
    // From byte 8 the data reads as format 1, start glyph 0, count 3 and the classes 1, 2, 3, so
    // glyph 1 gets 2 and glyph 2 gets 3. The header takes 12 bytes, which is why 8 is called low.
    GdefFont fixture(bytes);
    EXPECT_EQ(fixture.font.glyphClass(1), 2);
    EXPECT_EQ(fixture.font.glyphClass(2), 3);
    EXPECT_EQ(fixture.font.warnings,
              std::vector<std::string>{fixture.warning("Curiously low Glyph Class Table offset: 8")});
}

TEST(GDEFTable, ALowMarkAttachmentOffsetIsOnlyAWarning) {
    // A class definition at offset 6: its format is the attachList field (2),
    // its range count the ligCaretList field (0).
    Bytes bytes = Bytes().u32(0x00010000).u16(0).u16(2).u16(0).u16(6);
    // With no ranges in it, the definition is valid and leaves each glyph in class 0.
    GdefFont fixture(bytes);
    EXPECT_EQ(fixture.font.markAttachClass(1), 0);
    EXPECT_EQ(fixture.font.warnings,
              std::vector<std::string>{fixture.warning("Curiously low Mark Attachment Table offset: 6")});
}

// Patching the minor version at byte 2 makes 1.0 into 1.2, which classic mode does not read. The
// error prints the version in hexadecimal, so 0x00010002 shows as 10002.
TEST(GDEFTable, TableErrorsReachTheCaller) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"version 1.2", gdefTable(glyphClasses).patch16(2, 2), "Unknown table version: 10002"},
        {"version 2.0", Bytes().u32(0x00020000).u16(0).u16(0).u16(0).u16(0), "Unknown table version: 20000"},
    };
    for (const Case& c : cases) {
        GdefFont fixture(c.bytes);
        // The argument false excuses a missing table, not one that fails to decode.
        EXPECT_EQ(testing_support::thrownMessage([&] { fixture.font.gdef(false); }), c.message) << c.name;
        // A request after the failure must throw the same error again rather than answer class 0.
        EXPECT_EQ(testing_support::thrownMessage([&] { fixture.font.glyphClass(1); }), c.message) << c.name;
    }
}

TEST(GDEFTable, ATruncatedHeaderFailsButATruncatedDefinitionIsDropped) {
    // Two of the four offsets are present, which makes 8 bytes of a 12-byte header.
    GdefFont shortHeader(Bytes().u32(0x00010000).u16(0).u16(0));
    EXPECT_THROW(shortHeader.font.gdef(true), OpenType::Exception);

    // The header is whole and points right behind itself, to offset 12. The definition there
    // announces three ranges and stops after one value, which costs that definition but not the
    // table.
    GdefFont shortDefinition(Bytes().u32(0x00010000).u16(12).u16(0).u16(0).u16(0).u16(2).u16(3).u16(1));
    EXPECT_EQ(shortDefinition.font.glyphClass(1), 0);
    ASSERT_EQ(shortDefinition.font.warnings.size(), 1u);
    EXPECT_NE(shortDefinition.font.warnings[0].find("Class definition table will be ignored"), std::string::npos);
}

TEST(GDEFTable, AFontWithoutGdefHasNoClasses) {
    std::string path = minimalFont(4).write();
    RecordingFont font;
    font.read(path.c_str());
    // Passing false accepts a missing table, while true, below, demands one. The class queries
    // accept it too and answer 0.
    EXPECT_FALSE(font.gdef(false));
    EXPECT_EQ(font.glyphClass(1), 0);
    EXPECT_EQ(font.markAttachClass(1), 0);
    EXPECT_EQ(testing_support::thrownMessage([&] { font.gdef(true); }), "No 'GDEF' table was found");
}

TEST(GDEFTable, FullModeReadsVersions12And13WithTheirMarkGlyphSets) {
    for (uint32_t version : {0x00010002u, 0x00010003u}) {
        // Set 0 covers glyph 4 alone and set 1 covers 4 and 5, so glyph 5 tells them apart. Index
        // 2 is past the end of the list and yields a null pointer, not an error.
        GdefFont fixture(testing_support::gdefTableWithMarkSets(glyphClasses, {{4}, {4, 5}}, version),
                         OpenType::LayoutMode::full);
        EXPECT_EQ(fixture.font.glyphClass(4), 3) << std::hex << version;
        const OpenType::Coverage* first = fixture.font.markGlyphSet(0);
        const OpenType::Coverage* second = fixture.font.markGlyphSet(1);
        ASSERT_TRUE(first != nullptr && second != nullptr) << std::hex << version;
        EXPECT_TRUE(first->find(4));
        EXPECT_FALSE(first->find(5));
        EXPECT_TRUE(second->find(5));
        EXPECT_EQ(fixture.font.markGlyphSet(2), nullptr);
        EXPECT_TRUE(fixture.font.warnings.empty());
    }
}

TEST(GDEFTable, ADamagedMarkGlyphSetListIsDroppedAlone) {
    Bytes bytes = testing_support::gdefTableWithMarkSets(glyphClasses, {{4}});
    // The version 1.2 header has 14 bytes, the 12 of version 1.0 plus the offset of the mark glyph
    // sets. The class definition follows it, and the sets begin after that.
    bytes.patch16(14 + glyphClasses.size(), 2);  // the MarkGlyphSetsDef format
    GdefFont fixture(bytes, OpenType::LayoutMode::full);
    EXPECT_EQ(fixture.font.glyphClass(4), 3);
    EXPECT_EQ(fixture.font.markGlyphSet(0), nullptr);
    EXPECT_EQ(
        fixture.font.warnings,
        std::vector<std::string>{fixture.warning("Unknown mark glyph sets format 2; Mark glyph sets will be ignored")});
}

TEST(GDEFTable, FullModeReportsATableItCannotDecodeOnce) {
    struct Case {
        OpenType::LayoutMode mode;
        size_t warnings;
    } cases[] = {{OpenType::LayoutMode::classic, 3}, {OpenType::LayoutMode::full, 1}};
    // Three glyph elements ask for their class, so classic mode warns three times, while full mode
    // does not repeat its first warning.
    for (const Case& c : cases) {
        GdefFont fixture(Bytes().u32(0x00020000), c.mode);
        for (OpenType::GlyphId glyph : {1, 2, 4})
            EXPECT_EQ(OpenType::GlyphElement(glyph, &fixture.font).glyphClass(), 0);
        EXPECT_EQ(fixture.font.warnings,
                  std::vector<std::string>(c.warnings, fixture.warning("Unknown table version: 20000")));
    }
}

// Classic mode hands the failure out again for every glyph element, each time
// under the scopes of that request: a run of requests under the same scopes,
// then fewer, other and the first scopes again.
TEST(GDEFTable, ClassicModeRepeatsAFailureUnderTheScopesOfEachRequest) {
    GdefFont fixture(Bytes().u32(0x00020000));
    std::vector<std::string> expected;
    // A scope is repeated, left and entered again, so text kept from an earlier request would show
    // up as a wrong line.
    for (const char* scope : {"", "shaping", "shaping", "", "other", "shaping"}) {
        // Filled only for a named scope and closed at the end of each iteration, so the scopes do
        // not pile up.
        std::optional<OpenType::ErrorContext> context;
        if (*scope != '\0') context.emplace(scope);
        EXPECT_EQ(OpenType::GlyphElement(1, &fixture.font).glyphClass(), 0);
        std::string prefix = "Font \"" + fixture.path + "\", ";
        expected.push_back(*scope != '\0' ? prefix + scope + ", extracting 'GDEF' table: Unknown table version: 20000."
                                          : fixture.warning("Unknown table version: 20000"));
    }
    EXPECT_EQ(fixture.font.warnings, expected);
}

}  // namespace
