/*
 * Puts installed fonts through decoding and encoding of their 'cmap', 'post' and 'OS/2' tables and
 * checks that nothing was lost. The mappings of the first decode go to a text file, while the
 * encoded tables replace the font's own as raw tables. The font is then written to a temporary
 * directory, and a Python script gets the original, the rewritten font and the text file to
 * compare. Where ots-sanitize is installed, it must accept the rewritten font as well. A missing
 * font or fontTools skips the test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "opentype/file/font_file.h"
#include "opentype/tables/cmap_table.h"
#include "opentype/tables/maxp_table.h"
#include "opentype/tables/os2_table.h"
#include "opentype/tables/post_table.h"
#include "support/font_builder.h"
#include "support/recording_font.h"

namespace {

using OpenType::CmapTable;
using OpenType::DataPointer;
using OpenType::RawTable;
using OpenType::Tag;

// Reads and writes a font as its tables, nothing more.
class PlainFontFile : public OpenType::FontFile {
public:
    // Only the number matters: the test requires it to be zero after reading and writing the font.
    void warning(const util::counted_ptr<OpenType::Exception>&) override { ++warnings; }
    int warnings = 0;
};

bool exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// Exit status and output of a shell command.
std::pair<int, std::string> run(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    char buffer[4096];
    while (size_t count = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
    // Called only once the output is read to its end, since a command still writing to a closed
    // pipe would be cut off.
    int status = pclose(pipe);
    // -1 stands for a shell ended by a signal. A program the shell cannot find gives 127, so
    // callers see a nonzero status in both cases.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// One line per mapped subtable: "platform encoding language: code=glyph ...".
void writeDecodedMappings(const CmapTable& cmap, const std::string& path) {
    std::ofstream out(path);
    for (const OpenType::CmapSubtablePtr& subtable : cmap.subtables()) {
        if (!subtable->isMapped()) continue;
        // Keeps the low 16 bits of the language, so 0x00010002 would be written as 2.
        out << subtable->platformID() << ' ' << subtable->encodingID() << ' ' << (subtable->language() & 0xFFFF) << ':';
        for (const OpenType::CodeMapping& mapping : subtable->mappings())
            out << ' ' << mapping.code << '=' << mapping.glyph;
        out << '\n';
    }
}

// Copies the mappings into a vector, which gtest can compare entry by entry.
std::vector<OpenType::CodeMapping> entriesOf(const OpenType::CmapSubtable& subtable) {
    OpenType::CodeMappingList list = subtable.mappings();
    return std::vector<OpenType::CodeMapping>(list.begin(), list.end());
}

// Decoded must be constructible from a font and a DataPointer and have serialise(). Its warnings
// go to owner, while the encoded bytes replace the table in font, so this has to run before
// font.write.
template <class Decoded>
void reencode(PlainFontFile& font, OpenType::Font* owner, const Tag& tag) {
    Decoded table(owner, DataPointer(font.find(tag, true)->serialise()));
    font.replace(util::make_counted<RawTable>(&font, tag, table.serialise()), true);
}

class RealFont : public testing::TestWithParam<const char*> {};

TEST_P(RealFont, ReencodedCmapPostAndOS2KeepEveryMappingAndName) {
    std::string original = GetParam();
    if (!exists(original)) GTEST_SKIP() << original << " is not installed";
    if (run("/usr/bin/python3 -c 'import fontTools'").first != 0) GTEST_SKIP() << "fontTools is missing";

    PlainFontFile font;
    font.read(original.c_str());
    // Receives the warnings of the decoded tables.
    testing_support::RecordingFont owner;
    // The cmap decoder takes the glyph count as an argument, so 'maxp' is decoded first.
    uint16_t glyphCount =
        OpenType::MaxpTable(&owner, DataPointer(font.find(Tag("maxp"), true)->serialise())).numGlyphs();
    CmapTable cmap(&owner, DataPointer(font.find(Tag("cmap"), true)->serialise()), glyphCount);
    std::string directory = testing_support::temporaryDirectory();
    std::string decoded = directory + "/decoded.txt";
    // Written from the first decode, so the script judges the decoder on its own, apart from the
    // encoder.
    writeDecodedMappings(cmap, decoded);
    OpenType::BlockPtr written = cmap.serialise();
    font.replace(util::make_counted<RawTable>(&font, Tag("cmap"), written), true);
    CmapTable again(&owner, DataPointer(written), glyphCount);
    // Must stop the test on a difference, because the loop uses one index for both lists.
    ASSERT_EQ(again.subtables().size(), cmap.subtables().size());
    for (size_t i = 0; i < cmap.subtables().size(); ++i) {
        if (!cmap.subtables()[i]->isMapped()) continue;
        EXPECT_EQ(entriesOf(*again.subtables()[i]), entriesOf(*cmap.subtables()[i])) << i;
    }
    reencode<OpenType::PostTable>(font, &owner, Tag("post"));
    // Versions above 3 are not decoded.
    if (DataPointer(font.find(Tag("OS/2"), true)->serialise()).readUInt16() <= 3)
        reencode<OpenType::OS2Table>(font, &owner, Tag("OS/2"));
    std::string rewritten = directory + "/rewritten.ttf";
    font.write(rewritten.c_str());
    EXPECT_EQ(font.warnings, 0);
    EXPECT_TRUE(owner.warnings.empty()) << owner.warnings.front();

    std::string script = QUILVANE_SOURCE_DIR "/tests/opentype/tables/cmap_post_check.py";
    auto [status, output] =
        run("/usr/bin/python3 " + script + " '" + original + "' '" + rewritten + "' '" + decoded + "'");
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "ok\n");

    // The checks above have already run and any failure of theirs still counts; only the last one
    // is skipped.
    if (run("command -v ots-sanitize").first != 0) GTEST_SKIP() << "ots-sanitize is missing";
    auto [otsStatus, otsOutput] = run("ots-sanitize '" + rewritten + "' '" + directory + "/sanitized.ttf'");
    EXPECT_EQ(otsStatus, 0) << otsOutput;
}

INSTANTIATE_TEST_SUITE_P(Fonts, RealFont,
                         testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                         "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
                                         "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                         "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"));

}  // namespace
