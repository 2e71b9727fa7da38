#include "tool/conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "opentype/glyf/component.h"
#include "opentype/glyf/glyph.h"
#include "support/data_files.h"
#include "support/gpos_fixtures.h"
#include "support/gsub_fixtures.h"
#include "support/layout_table_bytes.h"
#include "support/layout_tables.h"
#include "support/outline_font.h"
#include "support/recording_font.h"
#include "support/sfnt_directory.h"
#include "support/table_dump.h"
#include "support/table_fixtures.h"
#include "support/tool_run.h"
#include "tool/glyph_names.h"
#include "tool/unicode_data.h"
#include "tool/unicode_ranges.h"

namespace {

using testing_support::Bytes;
using testing_support::GlyphSpec;

// Glyphs of the fixture font and the code points mapped to them.
enum : uint16_t { notdef, capitalA, ring, acute, blank, dieresis, aRing, glyphCount };

const char* const unicodeData =
    "0020;SPACE;Zs;0;WS;;;;;N;;;;;\n"
    "0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;\n"
    "00A8;DIAERESIS;Sk;0;ON;<compat> 0020 0308;;;;N;SPACING DIAERESIS;;;;\n"
    "00C5;LATIN CAPITAL LETTER A WITH RING ABOVE;Lu;0;L;0041 030A;;;;N;;;;00E5;\n"
    "00C9;LATIN CAPITAL LETTER E WITH ACUTE;Lu;0;L;0045 0301;;;;N;;;;00E9;\n"
    "01FA;LATIN CAPITAL LETTER A WITH RING ABOVE AND ACUTE;Lu;0;L;00C5 0301;;;;N;;;;01FB;\n"
    "0301;COMBINING ACUTE ACCENT;Mn;230;NSM;;;;;N;;;;;\n"
    "030A;COMBINING RING ABOVE;Mn;230;NSM;;;;;N;;;;;\n"
    "0344;COMBINING GREEK DIALYTIKA TONOS;Mn;230;NSM;0308 0301;;;;N;GREEK NON-SPACING DIAERESIS TONOS;;;;\n"
    "1D15E;MUSICAL SYMBOL HALF NOTE;So;0;L;1D157 1D165;;;;N;;;;;\n";

// U+01FA has no entry, so its glyph has to take the fallback name made from the code point.
const char* const glyphList =
    "# name;code\n"
    "dieresis;00A8\n"
    "Aring;00C5\n";

class ConversionTest : public testing::Test {
protected:
    // The fixture font maps A, the two marks and the blank; with withAring
    // it also maps U+00C5 already.
    void load(bool withAring) {
        testing_support::CodeMap mappings = bmpMappings();
        if (withAring) mappings[0xC5] = aRing;
        font().read(testing_support::outlineFont(glyphs, mappings).write().c_str());
    }

    // The fixture font without U+00C5, with this 'post', and with the two
    // musical symbols of U+1D15E (a note head and a stem) in a (3,10)
    // subtable.
    void loadWithPost(const Bytes& post) {
        testing_support::CodeMap all = bmpMappings();
        all[0x1D157] = capitalA;
        all[0x1D165] = ring;
        testing_support::FontBuilder builder = testing_support::outlineFont(glyphs, bmpMappings());
        builder.table("post", post)
            .table("cmap", testing_support::cmapTable({
                               {3, 1, testing_support::format4Subtable(bmpMappings())},
                               {3, 10, testing_support::format12Subtable(all)},
                           }));
        font().read(builder.write().c_str());
    }

    static testing_support::CodeMap bmpMappings() {
        return {{0x41, capitalA}, {0x30A, ring}, {0x301, acute}, {0x20, blank}, {0x308, dieresis}};
    }

    // A and the Å glyph take 600 units, the blank 250, the marks none.
    const std::vector<GlyphSpec> glyphs{{0, 0, 500, 0}, {4, 10, 600, 10}, {3, 100, 0, 100}, {3, 120, 0, 120},
                                        {0, 0, 250, 0}, {3, 50, 0, 50},   {4, 10, 600, 10}};

    // Runs the main loop over the fixture data with the given ranges and
    // returns what it printed.
    std::string convert(const std::string& ranges) {
        auto characters = UnicodeDataList::read(testing_support::writeTextFile("UnicodeData.txt", unicodeData).c_str());
        auto names = GlyphNameList::read(testing_support::writeTextFile("glyphlist.txt", glyphList).c_str());
        auto rangeList = UnicodeRangeList::read(testing_support::writeTextFile("UnicodeRanges.txt", ranges).c_str());
        testing::internal::CaptureStdout();
        decompositions = makeLegacyComposites(font(), characters, names, rangeList, {false, true}).decompositions;
        return testing::internal::GetCapturedStdout();
    }

    // The fixture font without U+00C5, with these tables.
    void loadWithTables(const std::map<std::string, Bytes>& tables) {
        testing_support::FontBuilder builder = testing_support::outlineFont(glyphs, bmpMappings());
        for (const auto& [tag, bytes] : tables) builder.table(tag, bytes);
        font().read(builder.write().c_str());
    }

    // What fontTools reads from the table of the font as written.
    std::string writtenDump(const char (&tag)[5]) {
        std::string path = testing_support::temporaryDirectory() + "/written.ttf";
        font().write(path.c_str());
        testing_support::RecordingFont written;
        written.read(path.c_str());
        return testing_support::fontToolsDump(tag, written.find(OpenType::Tag(tag), true)->serialise(), 12);
    }

    // The component glyph indices in drawing order. A glyph whose component list is null gives an
    // empty result, so a simple glyph where a composite is expected shows up as a mismatch.
    std::vector<OpenType::GlyphId> componentGlyphs(uint32_t codePoint) {
        std::vector<OpenType::GlyphId> glyphs;
        OpenType::GlyphPtr glyph = font().glyph(font().charToGlyph(codePoint));
        if (const OpenType::ComponentList* components = glyph->components())
            for (const OpenType::ComponentPtr& component : *components) glyphs.push_back(component->glyphIndex());
        return glyphs;
    }

    std::string nameOf(uint32_t codePoint) {
        util::shared_string name = font().glyph(font().charToGlyph(codePoint))->name();
        return std::string(name.begin(), name.end());
    }

    std::map<OpenType::GlyphId, std::vector<OpenType::GlyphId>> decompositions;
    // Held by pointer so that a test can replace it between cases and start again without the
    // earlier glyphs, mappings and warnings.
    std::unique_ptr<testing_support::RecordingFont> fontHolder = std::make_unique<testing_support::RecordingFont>();
    testing_support::RecordingFont& font() { return *fontHolder; }
};

TEST_F(ConversionTest, BuildsTheCharactersItCanDraw) {
    load(false);
    EXPECT_EQ(convert("0000-01FF latn DFLT ccmp mark\n"), "");
    // Built from the fully expanded decomposition, not from U+00C5's glyph.
    EXPECT_EQ(componentGlyphs(0xC5), (std::vector<OpenType::GlyphId>{capitalA, ring}));
    // U+01FA expands to U+00C5 U+0301 and then to U+0041 U+030A U+0301, giving three components
    // side by side rather than a composite inside a composite.
    EXPECT_EQ(componentGlyphs(0x1FA), (std::vector<OpenType::GlyphId>{capitalA, ring, acute}));
    // The empty blank adds its advance but no component.
    EXPECT_EQ(componentGlyphs(0xA8), (std::vector<OpenType::GlyphId>{dieresis}));
    // 250 from the blank plus 0 from the dieresis.
    EXPECT_EQ(font().glyph(font().charToGlyph(0xA8))->metric().advanceWidth, 250);
    // U+00C9 needs an E, which the font lacks.
    EXPECT_EQ(font().charToGlyph(0xC9), 0);
    // New glyphs follow in code point order, named from the list or "uni".
    EXPECT_EQ(font().charToGlyph(0xA8), glyphCount);
    // The font had glyphs 0 to 6, so U+00A8 takes 7 and U+00C5 takes 8.
    EXPECT_EQ(font().charToGlyph(0xC5), glyphCount + 1);
    EXPECT_EQ(nameOf(0xC5), "Aring");
    EXPECT_EQ(nameOf(0x1FA), "uni01FA");
    EXPECT_TRUE(font().warnings.empty());
}

TEST_F(ConversionTest, NamesEachNewGlyphWithANameNoGlyphHas) {
    const char* const ranges = "0000-01FF latn DFLT ccmp mark\n1D100-1D1FF latn DFLT\n";
    struct Case {
        uint32_t codePoint;
        const char* named;
        const char* unnamed;
    } cases[] = {
        // The list's name taken: the code point's own.
        {0xA8, "uni00A8", "dieresis"},
        // That taken too: the first free suffix.
        {0xC5, "uni00C5.2", "Aring"},
        {0x1FA, "uni01FA.1", "uni01FA"},
        // Above U+FFFF the code point's name is uXXXXX.
        {0x1D15E, "u1D15E", "uni0001D15E"},
    };
    // Each glyph of the fixture takes a name that a new glyph would want.
    loadWithPost(
        testing_support::postBytes({".notdef", "uni0001D15E", "uni01FA", "uni00C5.1", "uni00C5", "dieresis", "Aring"}));
    EXPECT_EQ(convert(ranges), "");
    for (const Case& c : cases) EXPECT_EQ(nameOf(c.codePoint), c.named) << c.unnamed;

    // A 'post' without names: the glyphs have no names to take.
    fontHolder = std::make_unique<testing_support::RecordingFont>();
    loadWithPost(testing_support::postBytes({}, 0, 0x00030000));
    EXPECT_EQ(convert(ranges), "");
    for (const Case& c : cases) EXPECT_EQ(nameOf(c.codePoint), c.unnamed) << c.unnamed;
    EXPECT_TRUE(font().warnings.empty());
}

TEST_F(ConversionTest, AFixedPitchFontBuildsOnlyCharactersOfItsPitch) {
    const std::vector<std::string> names{".notdef", "A", "ring", "acute", "space", "dieresis", "Aring"};
    for (uint32_t isFixedPitch : {0u, 1u}) {
        fontHolder = std::make_unique<testing_support::RecordingFont>();
        loadWithPost(testing_support::postBytes(names, isFixedPitch));
        EXPECT_EQ(convert("0000-03FF latn DFLT ccmp mark\n"), "");
        // The pitch is the advance most glyphs share, not the 2100 units of
        // hhea's advanceWidthMax. A character of combining marks takes no
        // advance, which keeps the pitch too.
        for (uint32_t codePoint : {0xC5u, 0x1FAu, 0x344u}) EXPECT_NE(font().charToGlyph(codePoint), 0) << codePoint;
        if (isFixedPitch == 0) {
            EXPECT_NE(font().charToGlyph(0xA8), 0);
            EXPECT_TRUE(font().warnings.empty());
            continue;
        }
        // Blank and dieresis take 250 units.
        EXPECT_EQ(font().charToGlyph(0xA8), 0);
        std::string fileName(font().fileName().begin(), font().fileName().end());
        EXPECT_EQ(font().warnings, std::vector<std::string>{"Font \"" + fileName +
                                                            "\", building U+00A8 DIAERESIS: Composite advance 250 "
                                                            "differs from the fixed pitch 600; This character will be "
                                                            "left out."});
    }
}

// The three rows are a range with a script that covers U+00C5, the same range without a script,
// and a range that does not reach U+00C5. Only the first prints a message, and in each the
// existing mapping must survive.
TEST_F(ConversionTest, ReportsExistingMappingsOnlyInRangesWithAScript) {
    struct Case {
        const char* ranges;
        const char* output;
    } cases[] = {
        {"00C0-00FF latn DFLT mark\n", "Mapping for U+00C5 LATIN CAPITAL LETTER A WITH RING ABOVE already exists.\n"},
        {"00C0-00FF //no script\n", ""},
        {"0100-01FF latn DFLT mark\n", ""},
    };
    for (const Case& c : cases) {
        // Without a new font, glyphs and mappings from the previous row would carry over into this
        // one.
        fontHolder = std::make_unique<testing_support::RecordingFont>();
        load(true);
        EXPECT_EQ(convert(c.ranges), c.output) << c.ranges;
        EXPECT_EQ(font().charToGlyph(0xC5), aRing);
    }
}

TEST_F(ConversionTest, RangesOnlyMoveForward) {
    load(false);
    // 0000-00FF lies before the first range for every code point up to 017F
    // and is reached only afterwards: U+00A8 and U+00C5 stay unmapped.
    convert("0100-01FF latn DFLT mark\n0000-00FF latn DFLT mark\n");
    EXPECT_EQ(font().charToGlyph(0xA8), 0);
    EXPECT_EQ(font().charToGlyph(0xC5), 0);
    // Built although U+00C5 was passed over: the parts come from the character data, not from a
    // glyph for U+00C5.
    EXPECT_NE(font().charToGlyph(0x1FA), 0);
}

// U+00C5, U+01FA and U+0344 decompose into the glyphs the font maps their
// canonical decompositions to, fully expanded; U+00A8 (glyph 7), a
// compatibility character, stays as it is.
const char* const decompositionLines =
    "lookup 0 2 1\n"
    "sequence 0 8 1 2\n"
    "sequence 0 9 1 2 3\n"
    "sequence 0 10 5 3\n";

TEST_F(ConversionTest, ExtendedLayoutTablesDecomposeTheNewGlyphsFirst) {
    if (!testing_support::fontToolsAvailable()) GTEST_SKIP() << "fontTools is not installed";
    using testing_support::LangSysBytes;
    // 'latn' runs 'ccmp' and 'rvrn', its language 'TRK ' only 'rvrn'; ccmp's
    // chaining lookup calls lookup 0, which moves to 1.
    testing_support::LookupBytes single{
        1, 0, {testing_support::OffsetBytes().u16(1).offset(testing_support::coverageBytes({})).u16(0).bytes()}};
    testing_support::LookupBytes chaining{
        6, 0, {testing_support::chainingContextFormat3Bytes({}, {{1}}, {}, {{0, 0}})}};
    Bytes gsub = testing_support::layoutTableBytes({{"latn", LangSysBytes{{0, 1}}, {{"TRK ", LangSysBytes{{1}}}}}},
                                                   {{"ccmp", {1}}, {"rvrn", {0}}}, {single, chaining});
    loadWithTables(
        {{"GSUB", gsub}, {"GDEF", testing_support::gdefTable(testing_support::classDefFormat2({{2, 3, 3}}))}});
    convert("0000-03FF latn DFLT ccmp mark\n");
    font().extendLayoutTables(decompositions);
    EXPECT_EQ(writtenDump("GSUB"), std::string("langsys latn DFLT 65535 0 2\n"
                                               "langsys latn TRK  65535 1 2\n"
                                               "feature 0 ccmp 0 2\n"
                                               "feature 1 ccmp 0\n"
                                               "feature 2 rvrn 0 1\n") +
                                       decompositionLines +
                                       "lookup 1 1 1\n"
                                       "lookup 2 6 1\n"
                                       "records 2 0:1\n");
    // Every new glyph is a base glyph, the compatibility character's too.
    EXPECT_EQ(writtenDump("GDEF"), "class 2:3 3:3 7:1 8:1 9:1 10:1\nkept\n");
    EXPECT_TRUE(font().warnings.empty()) << font().warnings.front();
}

// Designed placement shapes Å with the font's 'case' feature, which gives
// the ring its capital form (the dieresis glyph here); the kerning
// stand-ins are still the glyphs a layout engine shapes the decomposition
// into, without 'case'.
TEST_F(ConversionTest, KerningStandInsIgnoreTheCaseFormsOfDesignedPlacement) {
    Bytes gsub = testing_support::layoutTableBytes({{"case", {0}}},
                                                   {{1, 0, {testing_support::singleFormat2Bytes({{ring, dieresis}})}}});
    loadWithTables({{"GSUB", gsub}});
    auto characters = UnicodeDataList::read(testing_support::writeTextFile("UnicodeData.txt", unicodeData).c_str());
    auto names = GlyphNameList::read(testing_support::writeTextFile("glyphlist.txt", glyphList).c_str());
    auto ranges = UnicodeRangeList::read(
        testing_support::writeTextFile("UnicodeRanges.txt", "00C5 latn DFLT ccmp mark\n").c_str());
    DesignedPlacement designed(
        font(), names, CharacterClasses::read(testing_support::writeTextFile("UnicodeData.txt", unicodeData).c_str()));
    testing::internal::CaptureStdout();
    AddedComposites added = makeLegacyComposites(font(), characters, names, ranges, {true, false}, &designed);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(componentGlyphs(0xC5), (std::vector<OpenType::GlyphId>{capitalA, dieresis}));
    ASSERT_EQ(added.standIns.size(), 1u);
    EXPECT_EQ(added.standIns[0].shaped(), (std::vector<OpenType::GlyphId>{capitalA, ring}));
}

// A font without 'GSUB' gets one whose language systems are those of its
// 'GPOS', each running the new lookup through one 'ccmp'; without 'GPOS'
// either, the default script's.
TEST_F(ConversionTest, AFontWithoutGsubGetsOneForEveryScriptItPositions) {
    if (!testing_support::fontToolsAvailable()) GTEST_SKIP() << "fontTools is not installed";
    using testing_support::LangSysBytes;
    Bytes gpos = testing_support::layoutTableBytes(
        {{"grek", std::nullopt, {{"ELL ", LangSysBytes{}}}}, {"latn", LangSysBytes{}, {{"TRK ", LangSysBytes{}}}}}, {},
        {});
    struct Case {
        std::map<std::string, Bytes> tables;
        std::string langSystems;
    } cases[] = {
        {{{"GPOS", gpos}}, "langsys grek ELL  65535 0\nlangsys latn DFLT 65535 0\nlangsys latn TRK  65535 0\n"},
        {{}, "langsys DFLT DFLT 65535 0\n"},
    };
    for (const Case& c : cases) {
        fontHolder = std::make_unique<testing_support::RecordingFont>();
        loadWithTables(c.tables);
        convert("0000-03FF latn DFLT ccmp mark\n");
        font().extendLayoutTables(decompositions);
        EXPECT_EQ(writtenDump("GSUB"), c.langSystems + "feature 0 ccmp 0\n" + decompositionLines) << c.langSystems;
        EXPECT_TRUE(font().warnings.empty()) << font().warnings.front();
    }
}

// Classic mode does not read a version 1.2 'GDEF'; a run that builds no
// glyph never asks for it, and extending the tables leaves it as read.
TEST_F(ConversionTest, WithoutNewGlyphsAGdefTheModeCannotReadIsLeftAsRead) {
    if (!testing_support::fontToolsAvailable()) GTEST_SKIP() << "fontTools is not installed";
    Bytes gdef = testing_support::gdefTableWithMarkSets(testing_support::classDefFormat2({{2, 3, 3}}), {{2}});
    loadWithTables({{"GDEF", gdef}});
    EXPECT_EQ(convert("0400-04FF cyrl DFLT ccmp mark\n"), "");
    font().extendLayoutTables(decompositions);
    EXPECT_TRUE(font().warnings.empty()) << font().warnings.front();
    EXPECT_EQ(font().find(OpenType::Tag("GDEF"), true)->serialise()->length(), gdef.size());
}

// A list holding just a comment line has no ranges. The unchanged glyph count shows that nothing
// was added, although this font has the parts for U+00A8, U+00C5 and U+01FA.
TEST_F(ConversionTest, EmptyRangeListProcessesNothing) {
    load(false);
    EXPECT_EQ(convert("# nothing to do\n"), "");
    EXPECT_EQ(font().numGlyphs(), glyphCount);
}

// The whole run through the tool's binary, in a working directory holding
// the three data files.
class ToolRunTest : public testing::Test {
protected:
    // The font maps only the A and the ring, so U+00C5 is the one character in the data that can
    // be built, and it becomes glyph 3.
    void SetUp() override {
        std::string font =
            testing_support::outlineFont({{0, 0, 500, 0}, {4, 10, 600, 10}, {3, 100, 0, 100}}, {{0x41, 1}, {0x30A, 2}})
                .write("in.ttf");
        directory = font.substr(0, font.rfind('/'));
        // The command line names only the two fonts; the tool finds the data files by these fixed
        // names in its working directory.
        writeData("UnicodeData.txt", unicodeData);
        writeData("glyphlist.txt", glyphList);
        writeData("UnicodeRanges.txt", "0000-01FF latn DFLT ccmp mark\n");
    }

    void writeData(const std::string& name, const std::string& text) {
        testing_support::writeFile(directory + "/" + name, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // Has no trailing slash, so a path is formed by adding "/" and a name.
    std::string directory;
};

TEST_F(ToolRunTest, WritesTheOutputOverTheInput) {
    testing_support::ToolRun run = testing_support::runQuilvane(directory, "in.ttf in.ttf");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "Making legacy composite characters...\n"
              "Legacy OpenType font successfully written to in.ttf.\n");
    testing_support::RecordingFont font;
    font.read((directory + "/in.ttf").c_str());
    // The three glyphs of the input plus the new composite, which takes index 3.
    EXPECT_EQ(font.numGlyphs(), 4);
    EXPECT_EQ(font.charToGlyph(0xC5), 3);
}

// keep writes what the default writes; extend adds a 'GSUB' that decomposes
// U+00C5, in either layout mode.
TEST_F(ToolRunTest, TheLayoutTablesAreExtendedOnlyWhenAskedFor) {
    if (!testing_support::fontToolsAvailable()) GTEST_SKIP() << "fontTools is not installed";
    for (const char* mode : {"classic", "full"}) {
        std::string layout = std::string("QUILVANE_LAYOUT=") + mode;
        std::vector<std::vector<uint8_t>> outputs;
        for (const char* tables : {"", "keep", "extend"}) {
            testing_support::ToolRun run =
                testing_support::runQuilvane(directory, "in.ttf out.ttf", layout + " QUILVANE_LAYOUT_TABLES=" + tables);
            EXPECT_EQ(run.status, 0) << run.output;
            outputs.push_back(testing_support::readFile(directory + "/out.ttf"));
        }
        EXPECT_EQ(outputs[0], outputs[1]) << mode;
        testing_support::RecordingFont font;
        font.read((directory + "/out.ttf").c_str());
        EXPECT_EQ(testing_support::fontToolsDump("GSUB", font.find(OpenType::Tag("GSUB"), true)->serialise(), 4),
                  "langsys DFLT DFLT 65535 0\nfeature 0 ccmp 0\nlookup 0 2 1\nsequence 0 3 1 2\n")
            << mode;
    }
}

TEST_F(ToolRunTest, ARunWithNothingToBuildOnlyRewritesTheFontAndKeepsItsWarnings) {
    // U+00C5 is mapped already; every other candidate lacks a component.
    // The wrong magic number is warned about while the font is read.
    testing_support::HeadFields head;
    // One less than the fixture's default, and the value the expected warning prints.
    head.magicNumber = 0x5F0F3CF4;
    // The whole 'head' table is replaced, so this field has to match the offset size in the 'loca'
    // table that outlineFont() supplies; 1 stands for 32-bit offsets.
    head.indexToLocFormat = 1;
    testing_support::Bytes font =
        testing_support::outlineFont({{0, 0, 500, 0}, {4, 10, 600, 10}, {3, 100, 0, 100}, {4, 10, 600, 10}},
                                     {{0x41, 1}, {0x30A, 2}, {0xC5, 3}})
            .table("head", testing_support::headBytes(head))
            .build();
    testing_support::writeFile(directory + "/in.ttf", font.data());
    testing_support::ToolRun run = testing_support::runQuilvane(directory, "in.ttf out.ttf");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "Warning: Font \"in.ttf\", extracting 'head' table: Invalid magic number: 5F0F3CF4.\n"
              "Making legacy composite characters...\n"
              "Mapping for U+00C5 LATIN CAPITAL LETTER A WITH RING ABOVE already exists.\n"
              "Legacy OpenType font successfully written to out.ttf.\n");

    // The library's own rewrite of the font, with the mappings read.
    testing_support::RecordingFont rewritten;
    rewritten.read((directory + "/in.ttf").c_str());
    rewritten.charToGlyph(0x41);
    rewritten.write((directory + "/rewritten.ttf").c_str());
    // Comparing whole files means that an added glyph, mapping or table would show, not just a
    // changed glyph count.
    EXPECT_EQ(testing_support::readFile(directory + "/out.ttf"),
              testing_support::readFile(directory + "/rewritten.ttf"));
}

TEST_F(ToolRunTest, AFailingRunLeavesTheOutputUntouched) {
    struct Case {
        const char* dataFile;
        const char* text;  // null: the file is missing
        const char* output;
    } cases[] = {
        {"glyphlist.txt", "no separator here\n", "Error: Reading from file \"glyphlist.txt\": Invalid file format.\n"},
        {"UnicodeData.txt", nullptr, "Error: Reading from file \"UnicodeData.txt\": Error opening file.\n"},
    };
    for (const Case& c : cases) {
        // Restores the full set of data files; otherwise the malformed glyph list of the first
        // case would still be there in the second.
        SetUp();
        // Not a font, so output written by the failing run could not be mistaken for the old
        // content.
        std::vector<uint8_t> previous{'k', 'e', 'e', 'p'};
        testing_support::writeFile(directory + "/out.ttf", previous);
        if (c.text != nullptr)
            writeData(c.dataFile, c.text);
        else
            std::remove((directory + "/" + c.dataFile).c_str());
        testing_support::ToolRun run = testing_support::runQuilvane(directory, "in.ttf out.ttf");
        EXPECT_EQ(run.status, 255) << c.dataFile;
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(testing_support::readFile(directory + "/out.ttf"), previous);
    }
}

// A contour count of -1 marks a composite. After the eight bounding box bytes comes one component:
// its flags, glyph index 1 and two zero byte offsets. The record is stored as glyph 1, so the
// component names its own glyph.
TEST_F(ToolRunTest, AnErrorWhileShapingNamesTheFont) {
    // U+00C5's base letter is a composite glyph that contains itself.
    Bytes selfReference = Bytes().i16(-1).zeros(8).u16(OpenType::GlyphComponent::ARGS_ARE_XY_VALUES).u16(1).u8(0).u8(0);
    testing_support::GlyphTables glyphs =
        testing_support::glyphTables({Bytes(), selfReference, testing_support::triangleGlyph(2)});
    // Both parts have to be mapped, or U+00C5 could not be built and the faulty glyph would not
    // matter.
    Bytes cmap = testing_support::cmapTable({{3, 1, testing_support::format4Subtable({{0x41, 1}, {0x30A, 2}})}});
    testing_support::writeFile(directory + "/in.ttf", testing_support::minimalFont(3)
                                                          .table("glyf", glyphs.glyf)
                                                          .table("loca", glyphs.loca)
                                                          .table("cmap", cmap)
                                                          .build()
                                                          .data());
    testing_support::ToolRun run = testing_support::runQuilvane(directory, "in.ttf out.ttf");
    EXPECT_EQ(run.status, 255);
    // The progress line comes first, so reading the font succeeded and the error arises only once
    // the glyph is used.
    EXPECT_EQ(run.output,
              "Making legacy composite characters...\n"
              "Error: Font \"in.ttf\": Composite glyphs nested more than 64 levels deep; a component probably "
              "refers back to its own glyph.\n");
}

// The font with the directory tags of the tables named damaged overwritten
// by tag, as damage to a directory leaves them.
std::vector<uint8_t> withTagsOverwritten(std::vector<uint8_t> font, const std::vector<std::string>& damaged,
                                         const std::string& tag) {
    std::vector<testing_support::TableRecord> records = testing_support::tableRecords(font);
    for (size_t i = 0; i < records.size(); ++i)
        if (std::find(damaged.begin(), damaged.end(), records[i].tag) != damaged.end())
            std::copy(tag.begin(), tag.end(), font.begin() + 12 + 16 * i);
    return font;
}

TEST_F(ToolRunTest, TagsFromTheFontPrintEscapedOnALineOfTheirOwn) {
    // A line feed, then the escape sequence that clears a terminal to its end.
    const std::string tag = "\n\x1B[J";
    const std::string misplaced =
        "Warning: Font \"in.ttf\", reading from file: Tag \\x0A\\x1B[J not in alphabetical order.\n";
    std::vector<uint8_t> font =
        testing_support::outlineFont({{0, 0, 500, 0}, {4, 10, 600, 10}, {3, 100, 0, 100}}, {{0x41, 1}, {0x30A, 2}})
            .table("zzz1", Bytes().u32(1))
            .table("zzz2", Bytes().u32(2))
            .build()
            .data();
    struct Case {
        std::vector<std::string> damaged;
        int status;
        std::string output;
    } cases[] = {
        {{"zzz1"},
         0,
         misplaced + "Making legacy composite characters...\nLegacy OpenType font successfully written to out.ttf.\n"},
        {{"zzz1", "zzz2"},
         255,
         misplaced + misplaced +
             "Error: Font \"in.ttf\", reading from file: There is already a '\\x0A\\x1B[J' table.\n"},
    };
    for (const Case& c : cases) {
        testing_support::writeFile(directory + "/in.ttf", withTagsOverwritten(font, c.damaged, tag));
        testing_support::ToolRun run = testing_support::runQuilvane(directory, "in.ttf out.ttf");
        EXPECT_EQ(run.status, c.status) << c.damaged.size();
        EXPECT_EQ(run.output, c.output);
    }
}

// The tool's binary in the fixture's directory, the redirections applied to
// it alone, so that standard error still reaches the run's output.
testing_support::ToolRun runRedirected(const std::string& directory, const std::string& redirections) {
    // runCommand() adds its own redirections after the closing parenthesis, so they apply to the
    // group. With ">&-" the tool alone loses its standard output, while its standard error still
    // goes to the pipe.
    return testing_support::runCommand("cd '" + directory + "' && ('" QUILVANE_BINARY "' in.ttf out.ttf " +
                                       redirections + ")");
}

// The first redirection closes standard output before the tool starts; the second opens a device
// on which writes fail for lack of space.
TEST_F(ToolRunTest, LinesThatCannotBePrintedMakeTheStatus255) {
    for (const char* redirection : {">&-", ">/dev/full"}) {
        // Removed so that a font left by the previous redirection cannot satisfy the check below.
        std::remove((directory + "/out.ttf").c_str());
        testing_support::ToolRun run = runRedirected(directory, redirection);
        EXPECT_EQ(run.status, 255) << redirection;
        EXPECT_EQ(run.output, "") << redirection;
        // The font itself was written.
        testing_support::RecordingFont font;
        font.read((directory + "/out.ttf").c_str());
        EXPECT_EQ(font.charToGlyph(0xC5), 3) << redirection;
    }
}

// A limit of 0 makes writing to a regular file fail, while the pipe that carries the messages is
// unaffected. Exceeding the limit also raises SIGXFSZ, whose default action ends the process, so
// the expected message requires the tool to outlive that signal. The limit lasts only as long as
// the shell that set it.
TEST_F(ToolRunTest, AFileSizeLimitEndsInAnErrorAndLeavesNoTemporaryFile) {
    std::vector<uint8_t> previous{'k', 'e', 'e', 'p'};
    testing_support::writeFile(directory + "/out.ttf", previous);
    testing_support::ToolRun run =
        testing_support::runCommand("cd '" + directory + "' && ulimit -f 0 && '" QUILVANE_BINARY "' in.ttf out.ttf");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output,
              "Making legacy composite characters...\n"
              "Error: Font \"in.ttf\", writing tables to file \"out.ttf\": Could not write file.\n");
    EXPECT_EQ(testing_support::readFile(directory + "/out.ttf"), previous);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order. Sorting puts capitals before small letters, as in
    // the expected list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"UnicodeData.txt", "UnicodeRanges.txt", "glyphlist.txt", "in.ttf", "out.ttf"}));
}

// A font whose layout uses every format that only full layout mode reads.
// Glyph 3 is a second ring, into which context format 1 substitution turns the
// ring after an A.
testing_support::Bytes fullLayoutFont() {
    using namespace testing_support;
    // Makes glyph 1 a base (class 1) and glyphs 2 and 3 marks (class 3), with both marks in mark
    // set 0.
    Bytes gdef = gdefTableWithMarkSets(classDefFormat2({{1, 1, 1}, {2, 3, 3}}), {{2, 3}});
    // For the input 1, 2 the record {1, 3} applies lookup 3 at position 1, the ring.
    LookupBytes ringAfterA{5, 0, {glyphContextBytes(false, {{1, {{{1, 2}, {{1, 3}}}}}})}};
    // Matches the A by its class 1 but has no records, so it changes nothing; class 0 has an empty
    // rule set.
    LookupBytes classRules{6, 0, {classContextBytes(true, {1}, {classDefFormat2({{1, 1, 1}})}, {{}, {{{1}, {}}}})}};
    // Replaces glyph 3 with itself. Flag 0x0010 calls for the mark filtering set, given by the
    // final 0.
    LookupBytes extension{7, 0x0010, {extensionBytes(1, singleFormat2Bytes({{3, 3}}))}, 0};
    LookupBytes toSecondRing{1, 0, {singleFormat2Bytes({{2, 3}})}};
    // The feature lists lookups 0 to 2 only. Lookup 3 is reached through the context rule, so a
    // ring that does not follow an A stays glyph 2.
    Bytes gsub = layoutTableBytes({{"ccmp", {0, 1, 2}}}, {ringAfterA, classRules, extension, toSecondRing});
    // The rings attach to the A through an extension lookup; a context
    // format 2 positioning then moves the attached ring right by 10.
    Bytes ringsOnA = markBaseBytes({{2, {0, {50, 0}}}, {3, {0, {50, 0}}}}, {{1, {Point{300, 700}}}}, 1);
    // Value format 0x0001 means that a single x placement follows, here 10 units, applied to glyph
    // 3 alone.
    Bytes moveRing = OffsetBytes().u16(1).offset(coverageBytes({3})).u16(0x0001).u16(10).bytes();
    LookupBytes attach{9, 0, {extensionBytes(4, ringsOnA)}};
    // The A is missing from the class definition and so has class 0, while glyph 3 has class 1.
    // The rule for classes 0, 1 applies lookup 2 at position 1.
    LookupBytes moveAttached{
        7, 0, {classContextBytes(false, {1}, {classDefFormat2({{3, 3, 1}})}, {{{{0, 1}, {{1, 2}}}}})}};
    // Lookup 2 is left out of the feature because the context rule calls it; listed as well, it
    // would move the ring a second time.
    Bytes gpos = layoutTableBytes({{"mark", {0, 1}}}, {attach, moveAttached, {1, 0, {moveRing}}});
    return outlineFont({{0, 0, 500, 0}, {4, 10, 600, 10}, {3, 100, 0, 100}, {3, 90, 0, 90}}, {{0x41, 1}, {0x30A, 2}})
        .table("GDEF", gdef)
        .table("GSUB", gsub)
        .table("GPOS", gpos)
        .build();
}

// (glyph, x, y) of each component of the composite that the output at path
// maps code point to.
std::vector<std::vector<int>> components(const std::string& path, uint32_t codePoint) {
    testing_support::RecordingFont font;
    font.read(path.c_str());
    std::vector<std::vector<int>> result;
    // The component list is dereferenced directly, so the code point must map to a composite
    // glyph.
    for (const OpenType::ComponentPtr& component : *font.glyph(font.charToGlyph(codePoint))->components())
        result.push_back({component->glyphIndex(), component->offset().dx, component->offset().dy});
    return result;
}

TEST_F(ToolRunTest, ClassicModeIgnoresWhatOnlyFullModeReads) {
    testing_support::writeFile(directory + "/in.ttf", fullLayoutFont().data());
    // The version is printed in hexadecimal without leading zeros: 0x00010002 appears as 10002.
    const std::string gdefWarning =
        "Warning: Font \"in.ttf\", extracting 'GDEF' table: Unknown table version: 10002.\n";
    // The kind is used twice: "5 subtable format 1" gives "Unknown lookup type 5 subtable format
    // 1; This lookup 5 subtable format 1 will be ignored."
    auto dropped = [](const char* table, const char* kind) {
        return std::string("Warning: Font \"in.ttf\", extracting '") + table + "' table: Unknown lookup type " + kind +
               "; This lookup " + kind + " will be ignored.\n";
    };
    // One warning for each dropped lookup, in list order within each table, and then the 'GDEF'
    // warning twice. The plain single substitution and single adjustment lookups cause none.
    const std::string classicOutput = "Making legacy composite characters...\n" +
                                      dropped("GSUB", "5 subtable format 1") + dropped("GSUB", "6 subtable format 2") +
                                      dropped("GSUB", "7 subtable format 1") + dropped("GPOS", "9 subtable format 1") +
                                      dropped("GPOS", "7 subtable format 2") + gdefWarning + gdefWarning +
                                      "Legacy OpenType font successfully written to out.ttf.\n";
    std::vector<uint8_t> classicFont;
    // No assignment, an empty value and "classic" have to select the same mode.
    for (const char* environment : {"", "QUILVANE_LAYOUT=", "QUILVANE_LAYOUT=classic"}) {
        testing_support::ToolRun run = testing_support::runQuilvane(directory, "in.ttf out.ttf", environment);
        EXPECT_EQ(run.status, 0) << environment;
        EXPECT_EQ(run.output, classicOutput) << environment;
        std::vector<uint8_t> written = testing_support::readFile(directory + "/out.ttf");
        // The first run's font becomes the reference that the later runs must equal byte for byte.
        if (classicFont.empty()) classicFont = written;
        EXPECT_EQ(written, classicFont) << environment;
    }
    // Unattached, the ring follows the A's advance.
    EXPECT_EQ(components(directory + "/out.ttf", 0xC5), (std::vector<std::vector<int>>{{1, 0, 0}, {2, 600, 0}}));

    // With the context substitution now read, the second component changes from glyph 2 to glyph
    // 3, and no warning is expected.
    testing_support::ToolRun full = testing_support::runQuilvane(directory, "in.ttf out.ttf", "QUILVANE_LAYOUT=full");
    EXPECT_EQ(full.output,
              "Making legacy composite characters...\nLegacy OpenType font successfully written to out.ttf.\n");
    // The second ring, its anchor (50, 0) on the A's (300, 700), then 10 right.
    EXPECT_EQ(components(directory + "/out.ttf", 0xC5),
              (std::vector<std::vector<int>>{{1, 0, 0}, {3, 300 - 50 + 10, 700}}));
}

}  // namespace
