/*
 * Checks what the command line tool prints and the status it ends with, for wrong arguments, bad
 * settings, failing conversions and success. The first tests start the program in a directory and
 * compare its whole output, so an extra line fails them too. The last ones call runTool inside the
 * test process with a conversion supplied by the test, which reaches outcomes that are hard to
 * provoke with a font file. The -1 seen there matches the 255 of a started program, as an exit
 * status keeps its low eight bits.
 */
#include "tool/entry_point.h"

#include <gtest/gtest.h>

#include <string>

#include "opentype/core/exception.h"
#include "support/font_builder.h"
#include "support/tool_run.h"
#include "util/checked.h"

namespace {

using testing_support::runQuilvane;
using testing_support::ToolRun;

TEST(EntryPoint, WrongArgumentCountPrintsTheUsageLine) {
    std::string directory = testing_support::temporaryDirectory();
    // No, one and three arguments surround the accepted two. The test creates none of the files
    // named, so the usage line also shows that the count is checked before the input is opened.
    for (const char* arguments : {"", "missing.ttf", "a.ttf b.ttf c.ttf"}) {
        ToolRun run = runQuilvane(directory, arguments);
        EXPECT_EQ(run.status, 255) << arguments;
        EXPECT_EQ(run.output, "Usage: quilvane <input file> <output file>\n") << arguments;
    }
}

TEST(EntryPoint, MissingInputFontIsOneErrorLine) {
    std::string directory = testing_support::temporaryDirectory();
    ToolRun run = runQuilvane(directory, "in.ttf out.ttf");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "Error: Font \"in.ttf\", reading from file: Error opening file.\n");
}

TEST(EntryPoint, CffFontIsRejected) {
    std::string path = testing_support::FontBuilder().write("in.ttf", 0x4F54544F);
    // The tool gets bare file names, so it must run where the builder wrote the font; the message
    // then repeats the name without a path.
    std::string directory = path.substr(0, path.rfind('/'));
    ToolRun run = runQuilvane(directory, "in.ttf out.ttf");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "Error: Font \"in.ttf\", reading from file: Unknown sfnt version: 4F54544F.\n");
}

// The placement is read with the layout mode, before anything else.
TEST(EntryPoint, TheLayoutModeIsClassicOrFullAndThePlacementShapedOrDesigned) {
    std::string directory = testing_support::temporaryDirectory();
    // The input font does not exist, so a run whose settings are accepted goes on to fail at
    // opening it. This message therefore marks the accepted values.
    const std::string missingFont = "Error: Font \"in.ttf\", reading from file: Error opening file.\n";
    // An empty value is accepted. Otherwise the match is exact: "Full" fails for its capital and
    // "full " for the trailing space that the quotes preserve.
    struct Case {
        const char* environment;
        std::string output;
    } cases[] = {
        {"", missingFont},
        {"QUILVANE_LAYOUT=", missingFont},
        {"QUILVANE_LAYOUT=classic", missingFont},
        {"QUILVANE_LAYOUT=full", missingFont},
        {"QUILVANE_LAYOUT=Full", "Error: QUILVANE_LAYOUT must be \"classic\" or \"full\", not \"Full\".\n"},
        {"QUILVANE_LAYOUT='full '", "Error: QUILVANE_LAYOUT must be \"classic\" or \"full\", not \"full \".\n"},
        {"QUILVANE_PLACEMENT=", missingFont},
        {"QUILVANE_PLACEMENT=shaped", missingFont},
        {"QUILVANE_LAYOUT=full QUILVANE_PLACEMENT=designed", missingFont},
        {"QUILVANE_PLACEMENT=Designed",
         "Error: QUILVANE_PLACEMENT must be \"shaped\" or \"designed\", not \"Designed\".\n"},
    };
    for (const Case& c : cases) {
        ToolRun run = runQuilvane(directory, "in.ttf out.ttf", c.environment);
        EXPECT_EQ(run.status, 255) << c.environment;
        EXPECT_EQ(run.output, c.output) << c.environment;
    }
}

TEST(EntryPoint, TheLayoutTablesAreKeptOrExtendedAndTheKernTableKeptOrBuilt) {
    std::string directory = testing_support::temporaryDirectory();
    const std::string missingFont = "Error: Font \"in.ttf\", reading from file: Error opening file.\n";
    // Stops after the opening quote; a case appends its rejected value and the rest of the line.
    const std::string wrongValue = "Error: QUILVANE_LAYOUT_TABLES must be \"keep\" or \"extend\", not \"";
    // Where two values are wrong, a single message is expected: the first failure ends the run.
    struct Case {
        const char* environment;
        std::string output;
    } cases[] = {
        {"QUILVANE_LAYOUT_TABLES=", missingFont},
        {"QUILVANE_LAYOUT_TABLES=keep", missingFont},
        {"QUILVANE_LAYOUT_TABLES=extend", missingFont},
        {"QUILVANE_LAYOUT_TABLES=Extend", wrongValue + "Extend\".\n"},
        {"QUILVANE_LAYOUT_TABLES=full", wrongValue + "full\".\n"},
        // The layout mode is read first.
        {"QUILVANE_LAYOUT=x QUILVANE_LAYOUT_TABLES=y",
         "Error: QUILVANE_LAYOUT must be \"classic\" or \"full\", not \"x\".\n"},
        {"QUILVANE_KERN_TABLE=", missingFont},
        {"QUILVANE_KERN_TABLE=keep", missingFont},
        {"QUILVANE_KERN_TABLE=build", missingFont},
        {"QUILVANE_KERN_TABLE=Build", "Error: QUILVANE_KERN_TABLE must be \"keep\" or \"build\", not \"Build\".\n"},
        {"QUILVANE_LAYOUT=Full QUILVANE_KERN_TABLE=x",
         "Error: QUILVANE_LAYOUT must be \"classic\" or \"full\", not \"Full\".\n"},
    };
    for (const Case& c : cases) {
        ToolRun run = runQuilvane(directory, "in.ttf out.ttf", c.environment);
        EXPECT_EQ(run.status, 255) << c.environment;
        EXPECT_EQ(run.output, c.output) << c.environment;
    }
}

struct InProcessRun {
    int status;
    std::string output;
};

// The output is fetched after runTool returns. Fetching also ends the capture, which must happen
// before another starts, as in the loop over failures below.
InProcessRun runWith(Conversion convert) {
    const char* argv[] = {"quilvane", "in.ttf", "dir/out.ttf"};
    testing::internal::CaptureStdout();
    int status = runTool(3, argv, convert);
    return {status, testing::internal::GetCapturedStdout()};
}

TEST(EntryPoint, SuccessLineRepeatsTheOutputPath) {
    // Returning without an exception is what counts as success; the conversion hands back no
    // result.
    InProcessRun run = runWith([](const util::shared_string&, const util::shared_string&, const RunOptions&) {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "Legacy OpenType font successfully written to dir/out.ttf.\n");
}

TEST(EntryPoint, EveryFailureEndsInOneErrorLine) {
    // An OpenType::Exception made from a message alone leaves the part before the second colon
    // empty. 40000 exceeds 32767, the largest signed 16-bit value, and the range message does not
    // repeat it.
    struct Case {
        Conversion convert;
        const char* output;
    } cases[] = {
        {[](const util::shared_string&, const util::shared_string&, const RunOptions&) {
             throw OpenType::Exception("broken");
         },
         "Error: : broken.\n"},
        {[](const util::shared_string&, const util::shared_string&, const RunOptions&) { util::checked_int16(40000); },
         "Error: A value in the font is out of the range it must lie in.\n"},
        {[](const util::shared_string&, const util::shared_string&, const RunOptions&) { throw std::bad_alloc(); },
         "Error: Out of memory.\n"},
    };
    for (const Case& c : cases) {
        InProcessRun run = runWith(c.convert);
        EXPECT_EQ(run.status, -1);
        EXPECT_EQ(run.output, c.output);
    }
}

}  // namespace
