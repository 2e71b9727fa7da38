// Shaping the decompositions of precomposed letters on installed fonts, compared
// with HarfBuzz shaping the same character sequences.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "opentype/font/font.h"
#include "opentype/layout/glyph_string.h"
#include "opentype/tables/maxp_table.h"
#include "support/font_builder.h"
#include "support/gsub_fixtures.h"
#include "support/recording_font.h"
#include "support/tool_run.h"
#include "tool/unicode_data.h"
#include "tool/unicode_ranges.h"

namespace {

using namespace testing_support;
using OpenType::Tag;

const char* const unicodeData = "/usr/share/unicode/UnicodeData.txt";

// Where a glyph is drawn: pen position plus offset.
struct GlyphPosition {
    uint16_t glyph;
    int32_t x;
    int32_t y;

    friend bool operator==(const GlyphPosition& a, const GlyphPosition& b) {
        return a.glyph == b.glyph && a.x == b.x && a.y == b.y;
    }
};

using Shaped = std::vector<GlyphPosition>;

std::string describe(const Shaped& shaped) {
    std::string text;
    for (const GlyphPosition& position : shaped)
        text += (text.empty() ? "" : " ") + std::to_string(position.glyph) + "@" + std::to_string(position.x) + "," +
                std::to_string(position.y);
    return text;
}

struct Sequence {
    util::shared_string label;
    std::vector<uint32_t> codePoints;
};

// The script, language system and features of a range, and the
// decompositions of its precomposed letters.
struct ScriptRun {
    Tag script;
    Tag language;
    std::vector<Tag> features;
    std::vector<Sequence> sequences;
};

std::string utf8(const std::vector<uint32_t>& codePoints) {
    std::string text;
    for (uint32_t code : codePoints) {
        if (code < 0x80) {
            text += char(code);
        } else if (code < 0x800) {
            text += char(0xC0 | code >> 6);
            text += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text += char(0xE0 | code >> 12);
            text += char(0x80 | (code >> 6 & 0x3F));
            text += char(0x80 | (code & 0x3F));
        } else {
            text += char(0xF0 | code >> 18);
            text += char(0x80 | (code >> 12 & 0x3F));
            text += char(0x80 | (code >> 6 & 0x3F));
            text += char(0x80 | (code & 0x3F));
        }
    }
    return text;
}

// The number after "key": in one JSON object of hb-shape's output.
int32_t field(const std::string& object, const std::string& key) {
    size_t at = object.find("\"" + key + "\":");
    return at == std::string::npos ? 0 : std::stoi(object.substr(at + key.size() + 3));
}

// One line of hb-shape's JSON output.
Shaped parseHarfBuzz(const std::string& line) {
    Shaped shaped;
    int32_t pen = 0;
    for (size_t open = line.find('{'); open != std::string::npos; open = line.find('{', open + 1)) {
        std::string object = line.substr(open, line.find('}', open) - open);
        shaped.push_back({uint16_t(field(object, "g")), pen + field(object, "dx"), field(object, "dy")});
        pen += field(object, "ax");
    }
    return shaped;
}

Shaped shape(OpenType::Font& font, const ScriptRun& run, const Sequence& sequence) {
    OpenType::GlyphString string(&font);
    string.fill(sequence.codePoints);
    FixedSelector declining(-1);
    string.applyLookups(run.script, run.language, run.features, declining);
    Shaped shaped;
    int32_t pen = 0;
    for (const OpenType::GlyphElementPtr& element : string.elements()) {
        OpenType::Coordinates offset = element->offset();
        shaped.push_back({element->glyphId(), pen + offset.x, offset.y});
        pen += element->advance();
    }
    return shaped;
}

class RealFontShaping : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        path = GetParam();
        if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
        if (!std::filesystem::exists(unicodeData)) GTEST_SKIP() << unicodeData << " is not installed";
        if (runCommand("command -v hb-shape").status != 0) GTEST_SKIP() << "hb-shape is not installed";
        if (runCommand("/usr/bin/python3 -c 'import fontTools'").status != 0)
            GTEST_SKIP() << "fontTools is not installed";
        font.read(path.c_str());
    }

    // The precomposed letters of the Latin, Greek and Cyrillic ranges that
    // the tool treats, with their decompositions fully expanded, where the
    // font maps every code point of the decomposition.
    std::vector<ScriptRun> scriptRuns() {
        UnicodeDataList characters = UnicodeDataList::read(unicodeData);
        UnicodeRangeList ranges = UnicodeRangeList::read(QUILVANE_SOURCE_DIR "/data/UnicodeRanges.txt");
        std::map<Tag, ScriptRun> runs;
        for (size_t i = 0; i < characters.size(); ++i) {
            util::counted_ptr<UnicodeCharacter> character = characters.expandedAt(i);
            if (text(character->name()).find("LETTER") == std::string::npos) continue;
            bool mapped = true;
            for (uint32_t code : character->decomposition()) mapped = mapped && font.charToGlyph(code) != 0;
            for (const util::counted_ptr<UnicodeRange>& range : ranges) {
                if (!mapped || range->compare(character->codePoint()) != 0 || range->features().empty()) continue;
                ScriptRun& run = runs[range->script()];
                run.script = range->script();
                run.language = range->language();
                run.features = range->features();
                run.sequences.push_back({character->label(), character->decomposition()});
            }
        }
        std::vector<ScriptRun> result;
        for (const auto& entry : runs) result.push_back(entry.second);
        return result;
    }

    // Makes the copies of the font that HarfBuzz shapes. Neither can compose
    // a sequence back into its precomposed letter; the second one also keeps
    // only the lookup subtables that this library builds.
    void makeCopies() {
        directory = temporaryDirectory();
        stripped = directory + "/stripped.ttf";
        supportedOnly = directory + "/supported.ttf";
        ToolRun strip = runCommand("/usr/bin/python3 '" QUILVANE_SOURCE_DIR "/scripts/strip-precomposed.py' '" + path +
                                   "' '" + stripped + "' " + unicodeData);
        ASSERT_EQ(strip.status, 0) << strip.output;
        ToolRun keep =
            runCommand("/usr/bin/python3 '" QUILVANE_SOURCE_DIR "/tests/opentype/font/keep_supported_subtables.py' '" +
                       stripped + "' '" + supportedOnly + "'");
        ASSERT_EQ(keep.status, 0) << keep.output;
    }

    // What HarfBuzz makes of each sequence of the run on the font copy, with
    // only the run's features.
    std::vector<Shaped> harfBuzz(const ScriptRun& run, const std::string& copy) {
        std::string textFile = copy + "." + text(run.script.text()) + ".txt";
        std::ofstream lines(textFile);
        for (const Sequence& sequence : run.sequences) lines << utf8(sequence.codePoints) << "\n";
        lines.close();
        std::string features;
        for (const char* feature : otherFeatures) features += std::string(features.empty() ? "-" : ",-") + feature;
        for (const Tag& feature : run.features) features += ",+" + text(feature.text());
        // The language has no language system in either font, so HarfBuzz
        // too takes the default one.
        ToolRun shaped = runCommand(
            "LC_ALL=C.UTF-8 hb-shape --no-glyph-names --output-format=json --direction=ltr "
            "--language=en --script=" +
            text(run.script.text()) + " --features=" + features + " --text-file='" + textFile + "' '" + copy + "'");
        EXPECT_EQ(shaped.status, 0) << shaped.output;
        std::vector<Shaped> result;
        std::istringstream output(shaped.output);
        for (std::string line; std::getline(output, line);) result.push_back(parseHarfBuzz(line));
        EXPECT_EQ(result.size(), run.sequences.size());
        return result;
    }

    // HarfBuzz's default features for a left-to-right run, switched off
    // unless the run asks for them.
    static constexpr const char* otherFeatures[] = {"rvrn", "ltra", "ltrm", "frac", "numr", "dnom", "rand",
                                                    "locl", "rlig", "calt", "clig", "curs", "dist", "kern",
                                                    "liga", "rclt", "abvm", "blwm", "mset"};

    void TearDown() override {
        if (!directory.empty()) std::filesystem::remove_all(directory);
    }

    std::string path;
    RecordingFont font;
    std::string directory;
    std::string stripped;
    std::string supportedOnly;
};

// One kind of difference is allowed, and counted apart: HarfBuzz runs lookup
// subtables that this library does not build. DejaVu Sans, for one,
// substitutes i by dotless i and accents by their capital forms through
// chaining context format 2, which is dropped with a warning. Such a sequence
// must then agree with HarfBuzz on the copy that keeps only the supported
// subtables.
// Nothing else may differ, and nothing else needs to:
// - HarfBuzz zeroes the advance of every GDEF mark after positioning and this
//   library does not, but the combining marks of both fonts have no advance
//   of their own, so no position shows it;
// - HarfBuzz's normalisation has nothing to compose into (the copies map no
//   precomposed character) and the decompositions are in canonical order;
// - its fallback mark positioning serves only fonts without 'GPOS'.
// On these sequences the fonts' mkmk lookups change nothing in HarfBuzz's
// results either; mark-to-mark is covered by the small built tables.
TEST_P(RealFontShaping, AgreesWithHarfBuzz) {
    makeCopies();
    size_t total = 0;
    size_t agreeing = 0;
    size_t byDroppedSubtables = 0;
    for (const ScriptRun& run : scriptRuns()) {
        std::vector<Shaped> asIs = harfBuzz(run, stripped);
        std::vector<Shaped> sameLookups = harfBuzz(run, supportedOnly);
        ASSERT_EQ(asIs.size(), run.sequences.size());
        ASSERT_EQ(sameLookups.size(), run.sequences.size());
        for (size_t i = 0; i < run.sequences.size(); ++i) {
            Shaped actual = shape(font, run, run.sequences[i]);
            ++total;
            if (actual == asIs[i]) {
                ++agreeing;
            } else if (actual == sameLookups[i]) {
                ++byDroppedSubtables;
            } else {
                ADD_FAILURE() << run.sequences[i].label << ": " << describe(actual) << "; HarfBuzz "
                              << describe(sameLookups[i]);
            }
        }
    }
    EXPECT_GT(total, 700u);
    std::cout << path << ": of " << total << " sequences " << agreeing << " agree with HarfBuzz, " << byDroppedSubtables
              << " more with HarfBuzz running only the supported subtables\n";
}

void expectEveryKnownTableDecoded(RecordingFont& font) {
    font.extractAllTables();
    std::vector<std::string> raw;
    for (const OpenType::TablePtr& table : font.tables())
        if (dynamic_cast<OpenType::RawTable*>(table.get()) != nullptr) raw.push_back(text(table->tag().text()));
    for (Tag tag : {Tag("head"), Tag("hhea"), Tag("maxp"), Tag("post"), Tag("cmap"), Tag("OS/2"), Tag("GSUB"),
                    Tag("GPOS"), Tag("GDEF")}) {
        EXPECT_TRUE(font.find(tag, false)) << text(tag.text());
        EXPECT_EQ(std::count(raw.begin(), raw.end(), text(tag.text())), 0) << text(tag.text()) << " is still raw";
    }
    // The glyph list has taken the place of these.
    for (Tag tag : {Tag("glyf"), Tag("loca"), Tag("hmtx")}) EXPECT_FALSE(font.find(tag, false)) << text(tag.text());
    EXPECT_EQ(font.glyphs().size(), font.maxp(true)->numGlyphs());
}

TEST_P(RealFontShaping, ExtractAllTablesDecodesEveryKnownTable) {
    uint16_t os2Version = OpenType::DataPointer(font.find(Tag("OS/2"), true)->serialise()).readUInt16();
    if (os2Version <= 3) {
        expectEveryKnownTableDecoded(font);
        return;
    }
    // 'OS/2' is decoded up to version 3 (FreeSans has version 4, whose fields
    // are those of version 3): extraction stops there. With the version set
    // to 3 everything decodes.
    EXPECT_EQ(
        thrownText([&] { font.extractAllTables(); }),
        "Font \"" + path + "\", extracting 'OS/2' table: Unknown table version " + std::to_string(os2Version) + ".");
    directory = temporaryDirectory();
    std::string copy = directory + "/os2-version-3.ttf";
    ToolRun patch = runCommand(
        "/usr/bin/python3 -c 'import sys; from fontTools.ttLib import TTFont; "
        "font = TTFont(sys.argv[1]); font[\"OS/2\"].version = 3; font.save(sys.argv[2])' '" +
        path + "' '" + copy + "'");
    ASSERT_EQ(patch.status, 0) << patch.output;
    RecordingFont version3;
    version3.read(copy.c_str());
    expectEveryKnownTableDecoded(version3);
}

INSTANTIATE_TEST_SUITE_P(DebianFonts, RealFontShaping,
                         testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                         "/usr/share/fonts/truetype/freefont/FreeSans.ttf"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = std::filesystem::path(info.param).stem().string();
                             return name.substr(0, name.find('-'));
                         });

}  // namespace
