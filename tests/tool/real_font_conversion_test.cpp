#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/font_builder.h"
#include "support/tool_run.h"

// The tool's whole job on installed fonts with their precomposed mappings
// removed, in either layout mode: the run, the validity of the output, what
// it keeps of the input and where its composites put their components
// compared with HarfBuzz.

namespace {

using testing_support::runCommand;
using testing_support::ToolRun;

const std::string unicodeData = "/usr/share/unicode/UnicodeData.txt";
const std::string glyphList = "/usr/share/aglfn/glyphlist.txt";
const std::string defaultRanges = QUILVANE_SOURCE_DIR "/data/UnicodeRanges.txt";
const std::string python = "/usr/bin/python3 ";
const std::string successLine = "Legacy OpenType font successfully written to output.ttf.";

bool installed(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string script(const std::string& path) { return python + quoted(QUILVANE_SOURCE_DIR "/" + path) + " "; }

// What keeps the conversion of font from running here, or "".
std::string missingPrerequisite(const std::string& font) {
    for (const std::string& file : {font, unicodeData, glyphList})
        if (!installed(file)) return file + " is not installed";
    if (runCommand(python + "-c 'import fontTools'").status != 0) return "fontTools is not installed";
    for (const char* tool : {"ots-sanitize", "hb-shape"})
        if (runCommand(std::string("command -v ") + tool).status != 0) return std::string(tool) + " is not installed";
    return "";
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

void writeText(const std::string& path, const std::string& text) {
    testing_support::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A working directory holding the data files, the font with its precomposed
// mappings removed as input.ttf, the tool's output.ttf and what the tool
// printed as printed.txt.
struct Conversion {
    std::string directory;
    ToolRun stripping;
    ToolRun run;

    std::string path(const std::string& name) const { return quoted(directory + "/" + name); }
};

// layout is the QUILVANE_LAYOUT value, "" for the default; switches further
// assignments of the environment ("QUILVANE_PLACEMENT=designed").
Conversion convert(const std::string& font, const std::string& layout, const std::string& ranges,
                   const std::string& switches = "") {
    Conversion conversion{testing_support::temporaryDirectory(), {}, {}};
    const std::string& directory = conversion.directory;
    runCommand("cp " + quoted(unicodeData) + " " + quoted(glyphList) + " " + quoted(directory));
    writeText(directory + "/UnicodeRanges.txt", ranges);
    conversion.stripping = runCommand(script("scripts/strip-precomposed.py") + quoted(font) + " " +
                                      conversion.path("input.ttf") + " " + conversion.path("UnicodeData.txt"));
    std::string environment = layout.empty() ? "" : "QUILVANE_LAYOUT=" + layout;
    if (!switches.empty()) environment += " " + switches;
    conversion.run = testing_support::runQuilvane(directory, "input.ttf output.ttf", environment);
    writeText(directory + "/printed.txt", conversion.run.output);
    return conversion;
}

// One conversion over the default ranges per font and mode, shared by its
// tests.
const Conversion& defaultConversion(const std::string& font, const std::string& layout) {
    static std::map<std::pair<std::string, std::string>, Conversion> conversions;
    auto found = conversions.find({font, layout});
    if (found == conversions.end()) {
        std::vector<uint8_t> ranges = testing_support::readFile(defaultRanges);
        Conversion conversion = convert(font, layout, std::string(ranges.begin(), ranges.end()));
        found = conversions.emplace(std::make_pair(font, layout), conversion).first;
    }
    return found->second;
}

// A font that a script makes from an installed one (script input output),
// made once per script and font.
struct MadeFont {
    std::string path;
    ToolRun making;
};

const MadeFont& madeFont(const std::string& maker, const std::string& installed) {
    static std::map<std::pair<std::string, std::string>, MadeFont> fonts;
    auto found = fonts.find({maker, installed});
    if (found == fonts.end()) {
        const std::string path = testing_support::temporaryDirectory() + "/made.ttf";
        ToolRun making = runCommand(script(maker) + quoted(installed) + " " + quoted(path));
        found = fonts.emplace(std::make_pair(maker, installed), MadeFont{path, making}).first;
    }
    return found->second;
}

const char* const currentToolsMaker = "tests/tool/make_current_font.py";

struct InstalledFont {
    const char* name;
    const char* path;
    const char* layout;
    // The script that makes the test's font from the installed one, if any.
    const char* maker = nullptr;
};

class RealFontConversion : public testing::TestWithParam<InstalledFont> {
protected:
    void SetUp() override {
        std::string missing = missingPrerequisite(GetParam().path);
        if (!missing.empty()) GTEST_SKIP() << missing;
        if (GetParam().maker != nullptr) {
            const ToolRun& making = madeFont(GetParam().maker, GetParam().path).making;
            ASSERT_EQ(making.status, 0) << making.output;
        }
    }

    std::string font() const {
        return GetParam().maker != nullptr ? madeFont(GetParam().maker, GetParam().path).path : GetParam().path;
    }
    std::string layout() const { return GetParam().layout; }

    const Conversion& conversion() const {
        const Conversion& conversion = defaultConversion(font(), layout());
        EXPECT_EQ(conversion.stripping.status, 0) << conversion.stripping.output;
        return conversion;
    }
};

// Warnings are allowed (the engine ignores lookup subtables it cannot read)
// and listed; nothing else may come between the start and the success line.
TEST_P(RealFontConversion, EndsWithTheSuccessLine) {
    const ToolRun& run = conversion().run;
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> printed = lines(run.output);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), successLine);
    printed.pop_back();
    int starts = 0;
    for (const std::string& line : printed) {
        if (line == "Making legacy composite characters...") {
            ++starts;
        } else {
            EXPECT_EQ(line.rfind("Warning: ", 0), 0u) << line;
            std::cout << "  " << line << "\n";
        }
    }
    EXPECT_EQ(starts, 1) << run.output;
}

TEST_P(RealFontConversion, OtsSanitizeAcceptsTheOutput) {
    ToolRun ots = runCommand("ots-sanitize " + conversion().path("output.ttf") + " " + conversion().path("ots.ttf"));
    EXPECT_EQ(ots.status, 0) << ots.output;
}

// Also makes fontTools decode every table the tool rebuilds.
TEST_P(RealFontConversion, KeepsEveryGlyphMappingAndUntouchedTable) {
    ToolRun check = runCommand(script("tests/tool/check_conversion.py") + "preserved " +
                               conversion().path("input.ttf") + " " + conversion().path("output.ttf"));
    EXPECT_EQ(check.status, 0) << check.output;
    std::cout << check.output;
}

// Every character the run should build is built, named from glyphlist.txt,
// and its components sit where HarfBuzz places the glyphs of its
// decomposition; the script explains and counts the differences it allows.
TEST_P(RealFontConversion, ComponentsSitWhereHarfBuzzPlacesTheGlyphs) {
    const Conversion& run = conversion();
    ToolRun check = runCommand(script("tests/tool/check_conversion.py") + "shaping " + run.path("input.ttf") + " " +
                               run.path("output.ttf") + " " + quoted(run.directory) + " " + run.path("printed.txt"));
    EXPECT_EQ(check.status, 0) << check.output;
    std::cout << check.output;
}

// Without a range nothing is built and no glyph is decoded: the output holds
// the input's tables as read, laid out and checksummed anew.
TEST_P(RealFontConversion, RangesOfCommentsOnlyOnlyRebuildTheFont) {
    Conversion empty = convert(font(), layout(), "# No ranges: every character is left alone.\n");
    ASSERT_EQ(empty.stripping.status, 0) << empty.stripping.output;
    EXPECT_EQ(empty.run.status, 0);
    EXPECT_EQ(empty.run.output, "Making legacy composite characters...\n" + successLine + "\n");
    ToolRun check = runCommand(script("tests/tool/check_conversion.py") + "unchanged " + empty.path("input.ttf") + " " +
                               empty.path("output.ttf"));
    EXPECT_EQ(check.status, 0) << check.output;
}

// Layout "" is the default, classic mode. Full layout mode runs on fonts
// whose lookups classic mode partly refuses: extension lookups (Noto),
// class-based chaining context substitution (DejaVu), GDEF 1.2 with mark
// filtering sets (Charis SIL, Gentium Plus).
const InstalledFont fonts[] = {
    {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", ""},
    // Its one mark-to-base subtable gives many bases no anchor (offset 0) for
    // some mark classes.
    {"DejaVuSerif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", ""},
    {"FreeSans", "/usr/share/fonts/truetype/freefont/FreeSans.ttf", ""},
    {"LiberationSans", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", ""},
    // Its 'GSUB' has no lookups and gives 0 for the LookupList offset.
    {"NotoSansOsage", "/usr/share/fonts/truetype/noto/NotoSansOsage-Regular.ttf", ""},
    {"DejaVuSansFull", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "full"},
    {"DejaVuSerifFull", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "full"},
    {"NotoSansFull", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "full"},
    {"NotoSerifFull", "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf", "full"},
    {"CharisSILFull", "/usr/share/fonts/truetype/charis/CharisSIL-Regular.ttf", "full"},
    {"GentiumPlusFull", "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf", "full"},
    // It zeroes its marks' advances after attaching them, the second mark on
    // the first.
    {"DejaVuSansMonoFull", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "full"},
    // Two subtables of one mark-to-base lookup give some pairs anchors, of
    // which the first applies.
    {"DejaVuSansBoldObliqueFull", "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf", "full"},
    // Its marks have advances that no lookup takes away.
    {"FreeSerifFull", "/usr/share/fonts/truetype/freefont/FreeSerif.ttf", "full"},
    // Layout tables 1.1 with feature variations, coverage ranges that share
    // a glyph and the sfnt version 'true', as current tools make fonts.
    {"DejaVuSansCurrentToolsFull", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "full", currentToolsMaker},
};

// With extended layout tables HarfBuzz shapes the new characters, composed,
// as it shaped them decomposed with the input: alone, with kerning partners,
// further marks and features (tests/tool/check_extended_layout.py, on a
// share of the strings). Every difference must have a known reason; marks of
// a lower combining class that come to follow the decomposition's own marks
// and placed elsewhere keep the share of marks well below the others.
TEST(ExtendedLayoutTables, HarfBuzzShapesTheNewCharactersAsTheirDecompositions) {
    const InstalledFont extended[] = {
        {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "classic"},
        {"NotoSansFull", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "full"},
    };
    std::vector<uint8_t> ranges = testing_support::readFile(defaultRanges);
    for (const InstalledFont& font : extended) {
        std::string missing = missingPrerequisite(font.path);
        if (!missing.empty()) GTEST_SKIP() << missing;
        Conversion run =
            convert(font.path, font.layout, std::string(ranges.begin(), ranges.end()), "QUILVANE_LAYOUT_TABLES=extend");
        ASSERT_EQ(run.run.status, 0) << run.run.output;
        ToolRun check = runCommand(script("tests/tool/check_extended_layout.py") + run.path("input.ttf") + " " +
                                   run.path("output.ttf") + " --limit 3000 --min-agree 0.85 --min-agree-unnamed 0.99");
        EXPECT_EQ(check.status, 0) << font.name << "\n" << check.output;
        std::cout << font.name << "\n" << check.output;
    }
}

// What classic mode refuses in the font as current tools make it, and full
// mode reads: the run starts only in full mode, says how it read the mark
// coverage, writes the sfnt version back and OTS keeps every table but
// FontForge's time stamps ('FFTM'), which it never passes.
TEST(CurrentToolsFont, FullModeReadsWhatClassicModeRefuses) {
    const std::string installed = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string missing = missingPrerequisite(installed);
    if (!missing.empty()) GTEST_SKIP() << missing;
    const MadeFont& made = madeFont(currentToolsMaker, installed);
    ASSERT_EQ(made.making.status, 0) << made.making.output;
    EXPECT_EQ(made.making.output, "touching ranges 1297 to 1301 and 1301 to 1305\n");

    Conversion classic = convert(made.path, "", "# No ranges are needed to refuse the font.\n");
    EXPECT_EQ(classic.run.status, 255);
    EXPECT_EQ(classic.run.output, "Error: Font \"input.ttf\", reading from file: Unknown sfnt version: 74727565.\n");

    const Conversion& full = defaultConversion(made.path, "full");
    std::vector<std::string> printed = lines(full.run.output);
    EXPECT_EQ(std::count(printed.begin(), printed.end(),
                         "Warning: Font \"input.ttf\", extracting 'GPOS' table, Reading mark to base positioning "
                         "format 1 table: Coverage table ranges should be in increasing order: 1297 to 1301 comes "
                         "before 1301 to 1305; Each glyph takes the coverage index of the first range that covers it."),
              1)
        << full.run.output;
    std::vector<uint8_t> output = testing_support::readFile(full.directory + "/output.ttf");
    EXPECT_EQ(std::string(output.begin(), output.begin() + std::min<size_t>(4, output.size())), "true");
    ToolRun ots = runCommand("ots-sanitize " + full.path("output.ttf") + " " + full.path("ots.ttf"));
    ASSERT_EQ(ots.status, 0) << ots.output;
    ToolRun dropped = runCommand(python +
                                 "-c 'import sys; from fontTools.ttLib import TTFont; "
                                 "print(*sorted(set(TTFont(sys.argv[1]).keys()) - set(TTFont(sys.argv[2]).keys())))' " +
                                 full.path("output.ttf") + " " + full.path("ots.ttf"));
    EXPECT_EQ(dropped.output, "FFTM\n");
}

// The share of the composites that lie within 0.90 of the installed font's
// own glyphs, as the proof sheet measures it, or -1 when it says none.
double shareLikeTheOriginal(const Conversion& conversion, const std::string& original) {
    ToolRun sheet = runCommand(script("scripts/proof-sheet.py") + conversion.path("input.ttf") + " " +
                               conversion.path("output.ttf") + " " + conversion.path("sheet.png") + " --ranges " +
                               conversion.path("UnicodeRanges.txt") + " --ucd " + conversion.path("UnicodeData.txt") +
                               " --reference " + quoted(original));
    EXPECT_EQ(sheet.status, 0) << sheet.output;
    for (const std::string& line : lines(sheet.output)) {
        size_t open = line.find(" characters (");
        if (line.rfind("like ", 0) == 0 && open != std::string::npos) {
            std::cout << "  " << line << "\n";
            return std::stod(line.substr(open + 13));
        }
    }
    ADD_FAILURE() << sheet.output;
    return -1;
}

// Designed placement takes the composites closer to what the designers
// drew than shaping alone: Liberation Sans leaves marks unattached, DejaVu
// Serif's Greek capitals take its spacing accents on the left, its spacing
// accents are drawn as it draws its own and its Greek spacing pairs are made
// of its single spacing accents. The output stays valid.
TEST(DesignedPlacementOnRealFonts, ComesCloserToTheDesignersGlyphs) {
    struct Case {
        const char* path;
        double gain;
    } cases[] = {
        {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 13},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 15},
    };
    for (const Case& c : cases) {
        std::string missing = missingPrerequisite(c.path);
        if (!missing.empty()) GTEST_SKIP() << missing;
        std::vector<uint8_t> bytes = testing_support::readFile(defaultRanges);
        std::string ranges(bytes.begin(), bytes.end());
        Conversion designed = convert(c.path, "full", ranges, "QUILVANE_PLACEMENT=designed");
        ASSERT_EQ(designed.run.status, 0) << designed.run.output;
        ToolRun ots = runCommand("ots-sanitize " + designed.path("output.ttf") + " " + designed.path("ots.ttf"));
        EXPECT_EQ(ots.status, 0) << ots.output;
        double shaped = shareLikeTheOriginal(defaultConversion(c.path, "full"), c.path);
        EXPECT_GE(shareLikeTheOriginal(designed, c.path), shaped + c.gain) << c.path;
    }
}

INSTANTIATE_TEST_SUITE_P(Installed, RealFontConversion, testing::ValuesIn(fonts),
                         [](const testing::TestParamInfo<InstalledFont>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
