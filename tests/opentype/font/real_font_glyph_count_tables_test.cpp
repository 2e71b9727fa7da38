/*
 * Takes an installed font through a chain of external programs and compares what goes into the
 * tool with what comes out. Each step reads files that earlier ones left in a shared temporary
 * directory: stripped.ttf, then input.ttf, then output.ttf, so the order is fixed. A failed step
 * ends the test at its ASSERT, before a later one could read a font that was not made. The test
 * skips when a font, data file or program it needs is missing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/font_builder.h"
#include "support/recording_font.h"
#include "support/tool_run.h"

// Liberation Sans without its precomposed mappings, given every table sized by
// the glyph count by fontTools at test time, through the whole tool.

namespace {

using testing_support::runCommand;
using testing_support::ToolRun;

const std::string font = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const std::string unicodeData = "/usr/share/unicode/UnicodeData.txt";
const std::string glyphList = "/usr/share/aglfn/glyphlist.txt";
const std::string python = "/usr/bin/python3 ";

bool installed(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The text must hold no single quote of its own, since that would end the quoting early.
std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

// The path is joined to the source directory by literal concatenation, so QUILVANE_SOURCE_DIR has
// to be a string literal; the closing space lets arguments follow directly.
std::string script(const std::string& path) { return python + shellQuoted(QUILVANE_SOURCE_DIR "/" + path) + " "; }

// Tags come in the order of tables(), so comparing two lists checks order as well as presence.
std::vector<std::string> tagsOf(const std::string& path) {
    testing_support::RecordingFont file;
    file.read(path.c_str());
    std::vector<std::string> tags;
    for (const auto& table : file.tables()) {
        util::shared_string text = table->tag().text();
        tags.emplace_back(text.begin(), text.end());
    }
    return tags;
}

TEST(RealFontGlyphCountTables, GrowWithTheNewGlyphsAndStayValid) {
    for (const std::string& file : {font, unicodeData, glyphList, std::string("/usr/bin/ots-sanitize")})
        if (!installed(file)) GTEST_SKIP() << file << " is not installed";
    if (runCommand(python + "-c 'import fontTools'").status != 0) GTEST_SKIP() << "fontTools is not installed";

    std::string directory = testing_support::temporaryDirectory();
    auto path = [&](const std::string& name) { return shellQuoted(directory + "/" + name); };
    runCommand("cp " + shellQuoted(unicodeData) + " " + shellQuoted(glyphList) + " " +
               shellQuoted(QUILVANE_SOURCE_DIR "/data/UnicodeRanges.txt") + " " + shellQuoted(directory));
    ToolRun stripping = runCommand(script("scripts/strip-precomposed.py") + shellQuoted(font) + " " +
                                   path("stripped.ttf") + " " + path("UnicodeData.txt"));
    ASSERT_EQ(stripping.status, 0) << stripping.output;
    ToolRun making = runCommand(script("tests/opentype/font/glyph_count_tables.py") + "make " + path("stripped.ttf") +
                                " " + path("input.ttf"));
    ASSERT_EQ(making.status, 0) << making.output;

    ToolRun run = testing_support::runQuilvane(directory, "input.ttf output.ttf");
    ASSERT_EQ(run.status, 0) << run.output;
    // With 'fvar' and 'gvar' the font is variable: classic mode says once
    // that its new glyphs do not vary, and nothing else.
    size_t warning = run.output.find("Warning");
    EXPECT_NE(run.output.find("The font is variable: its new glyphs are right at the default instance only"),
              std::string::npos)
        << run.output;
    // Starting at warning + 1 passes over the first hit, so a second one fails. With no hit at
    // all, npos + 1 wraps to 0 and this search passes; the expectation before it is what demands
    // the message.
    EXPECT_EQ(run.output.find("Warning", warning + 1), std::string::npos) << run.output;

    // OTS keeps of the output every table it keeps of the input, and has
    // nothing more to say about it.
    ToolRun input = runCommand("ots-sanitize " + path("input.ttf") + " " + path("input-ots.ttf"));
    ToolRun output = runCommand("ots-sanitize " + path("output.ttf") + " " + path("output-ots.ttf"));
    ASSERT_EQ(input.status, 0) << input.output;
    EXPECT_EQ(output.status, 0) << output.output;
    // The input's messages are the baseline: whatever OTS says of the input it may repeat for the
    // output, word for word.
    EXPECT_EQ(output.output, input.output);
    EXPECT_EQ(tagsOf(directory + "/output-ots.ttf"), tagsOf(directory + "/input-ots.ttf"));

    ToolRun check = runCommand(script("tests/opentype/font/glyph_count_tables.py") + "check " + path("input.ttf") +
                               " " + path("output.ttf"));
    EXPECT_EQ(check.status, 0) << check.output;
}

}  // namespace
