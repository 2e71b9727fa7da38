/*
 * Compares the GSUB reader and lookup application with independent tools on fonts installed on the
 * system. One test lists a font's subtables through a Python script and expects one warning for
 * each unsupported one and a decoded subtable for each of the rest. The other shapes texts with
 * hb-shape and with applyLookups and compares the glyph ids. A test is skipped when its font or
 * its tool is not installed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "opentype/gsub/gsub_table.h"
#include "opentype/layout/glyph_string.h"
#include "support/gsub_fixtures.h"
#include "support/recording_font.h"

namespace {

using namespace testing_support;
using OpenType::Tag;

// Returns the command's standard output, or an empty string if it cannot be started or exits with
// a nonzero status. Output printed before a failure is discarded, so callers never compare against
// a partial result.
std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        if (pclose(pipe) != 0) output.clear();
    }
    return output;
}

bool haveFontTools() { return std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") == 0; }

// The (lookup type, format) pairs that the GSUB reader builds.
bool supported(uint16_t type, uint16_t format) {
    // A pair left out of this set is expected to give a warning, so the set has to change whenever
    // the reader learns another subtable format.
    static const std::set<std::pair<uint16_t, uint16_t>> pairs = {{1, 1}, {1, 2}, {2, 1}, {3, 1},
                                                                  {4, 1}, {5, 3}, {6, 3}};
    return pairs.count({type, format}) != 0;
}

using Text = std::vector<uint32_t>;

const Text letterLigatures = {'f', 'f', 'i', ' ', 'f', 'l', 'f', 'i'};
const Text toneLetters = {0x02E5, 0x02E9, 0x02E9, ' ', 0x02E6, 0x02E7};

// A font and texts whose substitutions need none of the subtables that are
// dropped, and that HarfBuzz neither composes nor decomposes.
struct RealFont {
    const char* path;
    std::vector<Text> texts;
};

// GoogleTest creates a new fixture for each test, so the font is read afresh and warnings from one
// test cannot reach another. The skip returns from SetUp before the font is read, and the test
// body then does not run.
class RealFontGsub : public testing::TestWithParam<RealFont> {
protected:
    void SetUp() override {
        path = GetParam().path;
        if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
        font.read(path.c_str());
    }
    std::string path;
    RecordingFont font;
};

TEST_P(RealFontGsub, DropsEachUnsupportedSubtableWithOneWarning) {
    if (!haveFontTools()) GTEST_SKIP() << "fontTools is not installed";
    // QUILVANE_SOURCE_DIR must expand to a string literal, since it is joined with its neighbours
    // at compile time. The script's output is read as pairs of numbers, type and then format,
    // until no more can be read.
    std::istringstream kinds(commandOutput(
        "/usr/bin/python3 '" QUILVANE_SOURCE_DIR "/tests/opentype/gsub/gsub_subtable_kinds.py' '" + path + "'"));
    std::vector<std::string> expected;
    size_t kept = 0;
    uint16_t type, format;
    while (kinds >> type >> format) {
        if (supported(type, format)) {
            ++kept;
            continue;
        }
        std::string kind = std::to_string(type) + " subtable format " + std::to_string(format);
        // The lists are compared as vectors, so the script has to name subtables in the order in
        // which the reader meets them.
        expected.push_back("Font \"" + path + "\", extracting 'GSUB' table: Unknown lookup type " + kind +
                           "; This lookup " + kind + " will be ignored.");
    }
    // A failed script gives empty output, which would otherwise look like a font without
    // subtables.
    ASSERT_FALSE(expected.empty() && kept == 0) << "no subtables listed";

    auto gsub = font.gsub(true);
    EXPECT_EQ(font.warnings, expected);
    size_t decoded = 0;
    for (const auto& lookup : gsub->lookupList().lookups()) decoded += lookup->subtables().size();
    EXPECT_EQ(decoded, kept);
}

// HarfBuzz's default substitution features for a left-to-right Latin run.
const std::vector<Tag> defaultFeatures = {Tag("rvrn"), Tag("ltra"), Tag("ltrm"), Tag("ccmp"), Tag("locl"),
                                          Tag("rlig"), Tag("calt"), Tag("clig"), Tag("liga"), Tag("rclt")};

TEST_P(RealFontGsub, SubstitutesAsHarfBuzzDoes) {
    if (std::system("command -v hb-shape >/dev/null 2>&1") != 0) GTEST_SKIP() << "hb-shape is not installed";
    for (const Text& text : GetParam().texts) {
        std::string unicodes;
        for (uint32_t code : text) {
            char hex[16];
            // The texts f f i become "U+0066,U+0066,U+0069". A comma, the prefix, at most eight
            // hex digits and the terminator take 12 of the 16 bytes.
            std::snprintf(hex, sizeof hex, "%sU+%04X", unicodes.empty() ? "" : ",", code);
            unicodes += hex;
        }
        std::string expected = commandOutput(
            "hb-shape --no-positions --no-clusters --no-glyph-names --script=latn "
            "--language=en --direction=ltr --unicodes=" +
            unicodes + " '" + path + "'");
        OpenType::GlyphString string(&font);
        string.fill(text);
        // Choosing -1 declines alternates, so alternate substitutions leave their glyphs
        // unchanged.
        FixedSelector declining(-1);
        // Script, language and features have to agree with the hb-shape options above. OpenType
        // tags have four characters, hence the space that pads "ENG ".
        font.gsub(true)->applyLookups(string, Tag("latn"), Tag("ENG "), defaultFeatures, declining);
        std::string actual = "[";
        for (const OpenType::GlyphElementPtr& element : string.elements())
            actual += (actual.size() > 1 ? "|" : "") + std::to_string(element->glyphId());
        // The string built here copies the form hb-shape prints, such as "[5|6]" and a newline. If
        // hb-shape fails, expected is empty and the comparison fails.
        EXPECT_EQ(actual + "]\n", expected) << unicodes;
    }
}

// DejaVu Sans shapes tone letters with chaining context format 2, which is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    DebianFonts, RealFontGsub,
    testing::Values(RealFont{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", {letterLigatures}},
                    RealFont{"/usr/share/fonts/truetype/freefont/FreeSans.ttf", {letterLigatures, toneLetters}},
                    RealFont{"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                             {letterLigatures, toneLetters}},
                    RealFont{"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", {letterLigatures}}),
    [](const testing::TestParamInfo<RealFont>& info) {
        // Parameter names may not contain a hyphen, so the name is cut there:
        // "LiberationSans-Regular" gives "LiberationSans". Without a hyphen find returns npos and
        // substr keeps the whole stem.
        std::string name = std::filesystem::path(info.param.path).stem().string();
        return name.substr(0, name.find('-'));
    });

}  // namespace
