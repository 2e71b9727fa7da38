/*
 * Gives a four-glyph font known bytes for the tables that depend on the glyph count, writes it
 * through the font object and checks the file read back by a second font. The constants below are
 * both the input and the base of the expected values, so changing one shifts the numbers in
 * several tests. Most checks share a fixture that adds two composites and an empty glyph before
 * writing, and they trace each new value to the glyph it is based on. The last two tests cover the
 * other outcomes: no glyph added, where the bytes must stay the same, and a table that cannot be
 * extended, which is dropped with one warning.
 */
#include "support/glyph_count_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opentype/font/font.h"
#include "opentype/glyf/composite_glyph.h"
#include "opentype/glyf/glyph.h"
#include "opentype/tables/gvar_table.h"
#include "opentype/tables/hdmx_table.h"
#include "opentype/tables/ltsh_table.h"
#include "opentype/tables/metrics_variations_table.h"
#include "opentype/tables/vhea_table.h"
#include "opentype/tables/vmtx_table.h"
#include "support/font_builder.h"
#include "support/recording_font.h"
#include "support/table_fixtures.h"

// The tables sized by the glyph count as the font object writes them: left as
// they are while no glyph is added, else extended or left out.

namespace {

using OpenType::GlyphComponent;
using OpenType::Tag;
using testing_support::Bytes;
using testing_support::RecordingFont;

std::string str(const util::shared_string& text) { return std::string(text.begin(), text.end()); }

std::vector<uint8_t> tableBytes(OpenType::Font& font, const Tag& tag) {
    return testing_support::blockBytes(font.find(tag, true)->serialise());
}

// Advance widths 500 (glyph 0) and 501 to 503; glyph i is 200 + i high.
const Bytes vhea = testing_support::vheaBytes(2);
// Two full entries, then bearings alone: glyphs 2 and 3 share the last advance, 1100. The count of
// 2 given to vhea must match the full entries here.
const Bytes vmtx = testing_support::longMetricsBytes({{1000, 50}, {1100, 51}}, {52, 53});
// Each record holds a pixel size, its largest width and one width per glyph.
const Bytes hdmx = testing_support::hdmxBytes({{12, 4, {3, 3, 4, 3}}, {200, 52, {49, 50, 51, 52}}});
const Bytes ltsh = testing_support::ltshBytes({1, 5, 9, 7});
const Bytes gvarData = {1, 2, 3, 4, 5, 6};
// Five offsets delimit four glyphs: glyph 1 owns bytes 0 to 4, glyph 3 bytes 4 to 6, and glyphs 0
// and 2, whose start equals their end, have no data.
const Bytes gvar = testing_support::gvarBytes({0, 0, 4, 4, 6}, gvarData, false);
const Bytes hvar = testing_support::metricsVariationsBytes(false, Bytes());
// Three entries of two bytes, 8 bits of inner index: (0, 5), (1, 2), (0, 7).
const Bytes vvar =
    testing_support::metricsVariationsBytes(true, Bytes().u8(0).u8(0x17).u16(3).u16(0x0005).u16(0x0102).u16(0x0007));
const Bytes sbix = testing_support::sbixBytes({{16, {{}, Bytes().text("ABCD"), {}, {}}}});
// One signature: the 8-byte header and the 12-byte record put its block at offset 20, and the
// block is 12 bytes long, 8 of header and 4 of "sign".
const Bytes dsig = Bytes().u32(1).u16(1).u16(0).u32(1).u32(12).u32(20).u32(0).u32(4).text("sign");

// Returns the builder, not a written file, so that a test can still replace a table before
// writing.
testing_support::FontBuilder fontWithEveryTable() {
    return testing_support::minimalFont(4)
        .table("vhea", vhea)
        .table("vmtx", vmtx)
        .table("hdmx", hdmx)
        .table("LTSH", ltsh)
        .table("gvar", gvar)
        .table("HVAR", hvar)
        .table("VVAR", vvar)
        .table("sbix", sbix)
        .table("DSIG", dsig);
}

OpenType::ComponentPtr component(OpenType::Font& font, OpenType::GlyphId glyph, uint32_t flags, int16_t dx,
                                 int16_t dy) {
    return util::make_counted<OpenType::OffsetComponent>(&font, glyph, flags, OpenType::Transform(),
                                                         OpenType::Translation{dx, dy});
}

// Glyph 4: glyph 3 raised by 300 over glyph 2, which lends it its metrics.
// Glyph 5: glyph 1 and glyph 3 side by side, the first its base, twice as
// wide. Glyph 6: empty, on glyph 0.
void addGlyphs(OpenType::Font& font) {
    // The flagged component comes second, so that taking the first component as the base would
    // give wrong results. The advance equals glyph 2's 502, which lets the device widths be copied
    // from it.
    font.addGlyph(util::make_counted<OpenType::CompositeGlyph>(
        "raised", OpenType::HorizontalMetric{502, 10},
        OpenType::ComponentList{component(font, 3, 0, 0, 300),
                                component(font, 2, GlyphComponent::USE_MY_METRICS, 0, 0)}));
    // Neither component has the metrics flag, so the first one, glyph 1, is the base. The advance
    // of 1003 differs from its 501, so its device widths cannot be reused.
    font.addGlyph(util::make_counted<OpenType::CompositeGlyph>(
        "pair", OpenType::HorizontalMetric{1003, 10},
        OpenType::ComponentList{component(font, 1, 0, 0, 0), component(font, 3, 0, 600, 0)}));
    font.addGlyph(util::make_counted<OpenType::Glyph>("space", OpenType::HorizontalMetric{500, 0}));
}

std::string writtenCopy(OpenType::Font& font) {
    std::string path = testing_support::temporaryDirectory() + "/written.ttf";
    font.write(path.c_str());
    return path;
}

// The font with its three new glyphs, written and read again.
class AddedGlyphs : public testing::Test {
protected:
    // The font that takes the glyphs is local: tests see only what reached the file. The warnings
    // are checked here because they belong to that font and are gone afterwards.
    void SetUp() override {
        RecordingFont font;
        font.read(fontWithEveryTable().write().c_str());
        addGlyphs(font);
        written.read(writtenCopy(font).c_str());
        EXPECT_EQ(font.warnings, std::vector<std::string>{});
    }

    RecordingFont written;
};

// A new glyph takes its base's advance, and its top bearing is the base's origin less its own top.
// Glyph 4: 202 + 52 = 254, less 203 + 300 = 503, gives -249. Glyph 5: 201 + 51 = 252, less 203,
// gives 49. Glyph 6 has no outline and takes glyph 0's entry unchanged.
TEST_F(AddedGlyphs, VerticalMetricsKeepTheBaseGlyphsOrigin) {
    std::vector<OpenType::VerticalMetric> expected = {{1000, 50},   {1100, 51}, {1100, 52}, {1100, 53},
                                                      {1100, -249}, {1100, 49}, {1000, 50}};
    auto metrics = written.vmtx(true);
    EXPECT_EQ(metrics->metrics(), expected);
    // The last advance differs from the one before: every entry in full.
    auto vertical = written.vhea(true);
    EXPECT_EQ(vertical->numberOfVMetrics(), 7);
    EXPECT_EQ(vertical->advanceHeightMax(), 1100);
    EXPECT_EQ(vertical->minTopSideBearing(), -249);
    // Set by glyph 3: 1100 - 53 - 203 = 844. The same glyph gives the extent, 53 + 203 = 256.
    EXPECT_EQ(vertical->minBottomSideBearing(), 844);
    EXPECT_EQ(vertical->yMaxExtent(), 256);
    // Everything else as read.
    Bytes header = Bytes(vhea).patch16(10, 1100).patch16(12, 0xFF07).patch16(14, 844).patch16(16, 256).patch16(34, 7);
    // 0xFF07 is -249 as a 16-bit two's complement number.
    EXPECT_EQ(tableBytes(written, Tag("vhea")), header.data());
}

TEST_F(AddedGlyphs, DeviceWidthsComeFromTheBaseOrTheAdvance) {
    // Glyph 5 is wider than its base: 1003 units at 12 and 200 pixels per
    // 1000 units are 12.04 and 200.6 pixels.
    auto records = written.hdmx(true)->records();
    // Stops the test here on a wrong count, since both records are indexed below.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].widths, (std::vector<uint8_t>{3, 3, 4, 3, 4, 12, 3}));
    EXPECT_EQ(records[0].maxWidth, 12);
    EXPECT_EQ(records[1].widths, (std::vector<uint8_t>{49, 50, 51, 52, 51, 201, 49}));
    EXPECT_EQ(records[1].maxWidth, 201);
    // A record takes 2 + 7 = 9 bytes, padded to 12 so that the next one starts on a multiple of
    // four.
    EXPECT_EQ(tableBytes(written, Tag("hdmx")).size(), 8u + 2 * 12);
}

TEST_F(AddedGlyphs, LinearThresholdsAreTheLargestOfTheComponents) {
    // Glyph 4 takes the larger of 7 and 9, glyph 5 the larger of 5 and 7, and the empty glyph 6
    // gets 1.
    EXPECT_EQ(written.ltsh(true)->thresholds(), (std::vector<uint8_t>{1, 5, 9, 7, 9, 7, 1}));
}

TEST_F(AddedGlyphs, GlyphVariationsGrowByEmptyRecords) {
    // Repeating the end offset 6 gives each new glyph a record of no length, so the variation data
    // itself does not change.
    EXPECT_EQ(tableBytes(written, Tag("gvar")),
              testing_support::gvarBytes({0, 0, 4, 4, 6, 6, 6, 6}, gvarData, false).data());
}

// The bases of glyphs 4, 5 and 6 are glyphs 2, 1 and 0. In a mapping value the outer index is in
// the high 16 bits, so the pair (1, 2) reads 0x10002.
TEST_F(AddedGlyphs, AdvanceVariationsMapNewGlyphsToTheirBases) {
    // Without a mapping glyph i has delta set (0, i); the new one follows the
    // table in the narrowest entries: here one byte each.
    EXPECT_EQ(written.hvar(true)->advanceMapping(), (std::vector<uint32_t>{0, 1, 2, 3, 2, 1, 0}));
    // Byte 10 is the low half of the 32-bit mapping offset, and 28 is where the appended mapping
    // starts. Entry format 0x01 means one-byte entries with 2 bits of inner index, enough for the
    // largest index, 3.
    Bytes expected = Bytes(hvar).patch16(10, 28).u8(0).u8(0x01).u16(7).append({0, 1, 2, 3, 2, 1, 0});
    EXPECT_EQ(tableBytes(written, Tag("HVAR")), expected.data());
    // Glyph 3, past the mapping's end, took its last entry.
    EXPECT_EQ(written.vvar(true)->advanceMapping(), (std::vector<uint32_t>{0x5, 0x10002, 0x7, 0x7, 0x7, 0x10002, 0x5}));
}

TEST_F(AddedGlyphs, BitmapStrikesGetEmptyEntries) {
    EXPECT_EQ(tableBytes(written, Tag("sbix")),
              testing_support::sbixBytes({{16, {{}, Bytes().text("ABCD"), {}, {}, {}, {}, {}}}}).data());
}

TEST_F(AddedGlyphs, TheSignatureIsEmptied) {
    // The old signature cannot match the changed font, so the table stays with a signature count
    // of zero.
    EXPECT_EQ(tableBytes(written, Tag("DSIG")), Bytes().u32(1).u16(0).u16(0).data());
}

TEST(GlyphCountTables, WithoutNewGlyphsEveryByteStays) {
    // Even a table that could not be extended is passed through untouched.
    const Bytes damagedLtsh = testing_support::ltshBytes({1, 5, 9});
    std::string path = fontWithEveryTable().table("LTSH", damagedLtsh).write();
    RecordingFont font;
    font.read(path.c_str());
    // Loading a glyph and adding a character mapping both touch the font object without changing
    // the glyph count, so the tables must still pass through.
    font.glyph(0);
    font.addMapping(0x60, 1);
    RecordingFont written;
    written.read(writtenCopy(font).c_str());
    const std::pair<Tag, Bytes> tables[] = {{Tag("vhea"), vhea},        {Tag("vmtx"), vmtx}, {Tag("hdmx"), hdmx},
                                            {Tag("LTSH"), damagedLtsh}, {Tag("gvar"), gvar}, {Tag("HVAR"), hvar},
                                            {Tag("VVAR"), vvar},        {Tag("sbix"), sbix}, {Tag("DSIG"), dsig}};
    for (const auto& [tag, bytes] : tables) EXPECT_EQ(tableBytes(written, tag), bytes.data()) << str(tag.text());
    // The damaged 'LTSH' draws no warning either.
    EXPECT_EQ(font.warnings, std::vector<std::string>{});
}

// 'vhea' and 'vmtx' go together, because the count in one describes the layout of the other.
TEST(GlyphCountTables, ATableThatCannotBeExtendedIsLeftOutWithOneWarning) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Bytes>> tables;
        std::vector<Tag> leftOut;
        // Only the end of the message; the loop puts the font and output paths before it.
        std::string warning;
    };
    // Some limits behind the messages: the short 'vmtx' ends after 2 * 4 + 2 = 10 bytes, where the
    // fourth glyph's bearing would start; a device record for 4 glyphs needs 2 + 4 = 6 bytes, not
    // 5; two such records after the 8-byte header need at least 20, not 19. Version numbers are
    // printed in hexadecimal.
    const std::vector<Case> cases = {
        {"unknown 'vhea' version",
         {{"vhea", testing_support::vheaBytes(2, 0x00020000)}, {"vmtx", vmtx}},
         {Tag("vhea"), Tag("vmtx")},
         "extracting 'vmtx' table, extracting 'vhea' table: Unknown table version number 20000; Tables 'vmtx' and "
         "'vhea' will be left out."},
        {"'vmtx' too short",
         {{"vhea", vhea}, {"vmtx", testing_support::longMetricsBytes({{1000, 50}, {1100, 51}}, {52})}},
         {Tag("vhea"), Tag("vmtx")},
         "extracting 'vmtx' table: Bounds checking error while reading 2 bytes from position 10; Tables 'vmtx' and "
         "'vhea' will be left out."},
        {"'vmtx' without 'vhea'",
         {{"vmtx", vmtx}},
         {Tag("vmtx")},
         "extracting 'vmtx' table, extracting 'vhea' table: No 'vhea' table was found; Table 'vmtx' will be left "
         "out."},
        {"'hdmx' records too short",
         {{"hdmx", testing_support::hdmxBytes({{12, 4, {3, 3, 4}}}, 5)}},
         {Tag("hdmx")},
         "extracting 'hdmx' table: Device record size 5 too small for 4 glyphs; Table 'hdmx' will be left out."},
        {"'hdmx' records beyond the table",
         {{"hdmx", testing_support::prefix(hdmx, 19)}},
         {Tag("hdmx")},
         "extracting 'hdmx' table: Device records extend beyond the table; Table 'hdmx' will be left out."},
        {"'LTSH' for another glyph count",
         {{"LTSH", testing_support::ltshBytes({1, 5, 9})}},
         {Tag("LTSH")},
         "extracting 'LTSH' table: Glyph count 3 differs from the font's 4; Table 'LTSH' will be left out."},
        {"unknown 'gvar' version",
         {{"gvar", testing_support::gvarBytes({0, 0, 4, 4, 6}, gvarData, false, 1, 0x00020000)}},
         {Tag("gvar")},
         "extracting 'gvar' table: Unknown table version number 20000; Table 'gvar' will be left out."},
        {"'gvar' offsets decrease",
         {{"gvar", testing_support::gvarBytes({0, 4, 2, 4, 6}, gvarData, true)}},
         {Tag("gvar")},
         "extracting 'gvar' table: Variation data offsets decrease at glyph 2; Table 'gvar' will be left out."},
        {"'gvar' data beyond the table",
         {{"gvar", testing_support::gvarBytes({0, 0, 4, 4, 8}, gvarData, false)}},
         {Tag("gvar")},
         "extracting 'gvar' table: Glyph variation data beyond the table; Table 'gvar' will be left out."},
        {"unknown mapping format",
         {{"HVAR", testing_support::metricsVariationsBytes(false, Bytes().u8(2).u8(0).u16(1).u8(0))}},
         {Tag("HVAR")},
         "extracting 'HVAR' table: Unknown delta-set index map format 2; Table 'HVAR' will be left out."},
        {"empty mapping",
         {{"VVAR", testing_support::metricsVariationsBytes(true, Bytes().u8(1).u8(0).u32(0))}},
         {Tag("VVAR")},
         "extracting 'VVAR' table: Empty advance mapping; Table 'VVAR' will be left out."},
        {"unknown 'sbix' version",
         {{"sbix", Bytes(sbix).patch16(0, 2)}},
         {Tag("sbix")},
         "extracting 'sbix' table: Unknown table version number 2; Table 'sbix' will be left out."},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // An intact 'LTSH' goes into every font, to show that one bad table does not stop another
        // from being extended. The 'LTSH' case puts its own in place of it.
        testing_support::FontBuilder builder = testing_support::minimalFont(4).table("LTSH", ltsh);
        for (const auto& [tag, bytes] : each.tables) builder.table(tag, bytes);
        std::string path = builder.write();
        RecordingFont font;
        font.read(path.c_str());
        addGlyphs(font);
        std::string output = writtenCopy(font);
        // Comparing the whole list also proves that there is no second warning, even where two
        // tables are dropped.
        EXPECT_EQ(font.warnings, std::vector<std::string>{"Font \"" + path + "\", preparing file data for \"" + output +
                                                          "\", " + each.warning});
        RecordingFont written;
        written.read(output.c_str());
        for (const Tag& tag : each.leftOut) EXPECT_FALSE(written.find(tag, false)) << str(tag.text());
        // The other tables go on.
        if (each.tables.front().first != "LTSH") {
            // Four thresholds as read and three for the added glyphs.
            EXPECT_EQ(written.ltsh(true)->thresholds().size(), 7u);
        }
    }
}

}  // namespace
