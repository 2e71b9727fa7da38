/*
 * Reads small sfnt files built byte by byte and compares the warnings, the error and the resulting
 * tables with what each directory should give. A table of cases drives the directory checks: a
 * builder turns each case into a file, the font reads it from disk, and the recorded messages are
 * matched against full texts. Further tests work on the table list without a file, covering its
 * tag order, the one table per tag, and the release of tables that leave it. The rest cover
 * progress reports, in-place changes and paths that cannot be read.
 */
#include "opentype/file/font_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/font_builder.h"
#include "support/font_file_fixtures.h"
#include "support/recording_font_file.h"
#include "support/recording_progress.h"
#include "support/sfnt_directory.h"

namespace {

using OpenType::Tag;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::errorText;
using testing_support::fileWith;
using testing_support::filler;
using testing_support::rawTable;
using testing_support::tagOf;
using testing_support::written;
using Record = testing_support::DirectoryRecord;
using testing_support::RecordingFontFile;
using testing_support::RecordingProgress;
using testing_support::text;

// Built with a count because a literal would end at its first zero; the four zeros then stay in
// the expected messages.
const std::string noTag(4, '\0');

// Gives all four bytes as they are, unlike Tag::text(), which drops trailing blanks and escapes
// unprintable bytes: "cvt " keeps its blank here.
std::string bytesOf(const Tag& tag) { return std::string(tag.bytes(), tag.bytes() + 4); }

// A file with the given directory, cut or filled up to size; byte i of the
// file is i modulo 256, so each table's bytes show where they were read from.
std::vector<uint8_t> sfnt(const std::vector<Record>& records, uint32_t size, uint32_t version = 0x00010000,
                          std::optional<uint16_t> numTables = std::nullopt) {
    Bytes file;
    // A given numTables replaces only the count in the header, so a file can claim more records
    // than it holds. The three search fields stay zero, as do the checksums below, and files built
    // this way still read without a warning.
    file.u32(version).u16(numTables.value_or(static_cast<uint16_t>(records.size()))).u16(0).u16(0).u16(0);
    for (const Record& record : records) file.tag(record.tag).u32(0).u32(record.offset).u32(record.length);
    std::vector<uint8_t> bytes = file.data();
    // Does nothing when the directory alone already reaches size; the resize below then cuts it.
    // Two records take 44 bytes, so a size of 30 ends inside the second one.
    for (size_t i = bytes.size(); i < size; ++i) bytes.push_back(static_cast<uint8_t>(i));
    bytes.resize(size);
    return bytes;
}

std::string readingError(const std::string& path, const std::string& message) {
    return "Font \"" + path + "\", reading from file: " + message + ".";
}

// One file and what reading it must report. The warnings and the error are given without the
// prefix and full stop that readingError adds. A case can expect both, since warnings found before
// a failure are still reported.
struct ReadCase {
    const char* name;
    std::vector<Record> records;
    // The length of the whole file, not of the table data; tables reaching past it test the bounds
    // checks.
    uint32_t size;
    std::vector<std::string> warnings;
    std::string error;  // empty when the file reads
    uint32_t version = 0x00010000;
    std::optional<uint16_t> numTables = std::nullopt;
};

// Two records: the data starts at 12 + 2 * 16 = 44.
const ReadCase readCases[] = {
    {"tables packed with padding", {{"head", 44, 6}, {"maxp", 52, 4}}, 56, {}, ""},
    {"a start within the padding", {{"head", 44, 6}, {"maxp", 51, 4}}, 55, {}, ""},
    {"a start one byte after the padding",
     {{"head", 44, 6}, {"maxp", 53, 4}},
     57,
     {"Gap between OpenType tables 'head' and 'maxp'"},
     ""},
    {"one unused byte after an aligned end",
     {{"head", 44, 8}, {"maxp", 53, 4}},
     57,
     {"Gap between OpenType tables 'head' and 'maxp'"},
     ""},
    {"a first table after the directory",
     {{"head", 48, 4}, {"maxp", 52, 4}},
     56,
     {"Gap between OpenType tables '" + noTag + "' and 'head'"},
     ""},
    {"capitals sort first", {{"cmap", 44, 4}, {"OS/2", 48, 4}}, 52, {"Tag OS/2 not in alphabetical order"}, ""},
    {"a zero-length table shares its offset", {{"cvt ", 44, 0}, {"fpgm", 44, 4}}, 48, {}, ""},
    {"equal offsets keep directory order",
     {{"fpgm", 44, 4}, {"cvt ", 44, 0}},
     48,
     {"Tag cvt not in alphabetical order"},
     "OpenType tables 'fpgm' and 'cvt' overlap"},
    {"a zero-length table beyond the end",
     {{"head", 44, 4}, {"zero", 900, 0}},
     48,
     {"Gap between OpenType tables 'head' and 'zero'"},
     ""},
    {"duplicate tags",
     {{"head", 44, 4}, {"head", 48, 4}},
     52,
     {"Tag head not in alphabetical order"},
     "There is already a 'head' table"},
    {"overlapping tables", {{"head", 44, 8}, {"maxp", 48, 4}}, 56, {}, "OpenType tables 'head' and 'maxp' overlap"},
    // Tags of a damaged directory: a line feed, the escape that starts a
    // terminal's control sequence.
    {"repeated tags of control bytes",
     {{"head", 60, 4}, {"\n\x1B[J", 64, 4}, {"\n\x1B[J", 72, 4}},
     76,
     {"Tag \\x0A\\x1B[J not in alphabetical order", "Tag \\x0A\\x1B[J not in alphabetical order",
      "Gap between OpenType tables '\\x0A\\x1B[J' and '\\x0A\\x1B[J'"},
     "There is already a '\\x0A\\x1B[J' table"},
    // Before the first table the messages name four zero characters, which
    // are not the font's.
    {"overlapping tags of other bytes",
     {{"\x7F\xE9\\ ", 52, 8}, {"\t\x02zz", 56, 4}},
     60,
     {"Tag \\x09\\x02zz not in alphabetical order",
      "Gap between OpenType tables '" + noTag + "' and '\\x7F\\xE9\\x5C'"},
     "OpenType tables '\\x7F\\xE9\\x5C' and '\\x09\\x02zz' overlap"},
    {"a table over the directory",
     {{"head", 40, 8}, {"maxp", 48, 4}},
     56,
     {},
     "OpenType tables '" + noTag + "' and 'head' overlap"},
    {"a CFF font", {{"head", 44, 4}, {"maxp", 48, 4}}, 52, {}, "Unknown sfnt version: 4F54544F", 0x4F54544F},
    {"a truncated offset table", {}, 6, {}, "Error reading file"},
    {"a truncated directory", {{"head", 44, 4}, {"maxp", 48, 4}}, 30, {}, "Error reading file"},
    {"a huge table count", {{"head", 44, 4}, {"maxp", 48, 4}}, 52, {}, "Error reading file", 0x00010000, 0xFFFF},
    {"a table past the end of the file", {{"head", 44, 4}, {"maxp", 48, 8}}, 54, {}, "Error reading file"},
    {"a huge table length", {{"head", 44, 4}, {"maxp", 48, 0xFFFFFFF0}}, 52, {}, "Error reading file"},
};

// Gaps are judged from the padded end: 'head' at 44 with 6 bytes ends at 50, padded 52, so a next
// start at 51 passes and one at 53 warns. Overlaps, duplicates and data past the end are errors.
// The huge length matters because 48 + 0xFFFFFFF0 wraps to 32 in 32 bits, which would seem to lie
// within the file. An empty table may lie beyond the end, with only a gap warning.
TEST(FontFileRead, ChecksTheDirectory) {
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = sfnt(c.records, c.size, c.version, c.numTables);
        std::string path = fileWith(file);
        RecordingFontFile font;
        std::string error = errorText([&] { font.read(path.c_str()); });
        std::vector<std::string> expectedWarnings;
        for (const std::string& warning : c.warnings) expectedWarnings.push_back(readingError(path, warning));
        // Compared in order and also for files that fail: tag order warnings come before those
        // about gaps.
        EXPECT_EQ(font.warnings, expectedWarnings);
        EXPECT_EQ(error, c.error.empty() ? "no error" : readingError(path, c.error));
        // The name is kept even when reading fails.
        EXPECT_EQ(text(font.fileName()), path);
        if (!c.error.empty()) continue;

        // Every table is held, in tag order, with exactly its bytes.
        std::vector<Record> sorted = c.records;
        // Uses Tag's unsigned byte order, in which "OS/2" comes before "cmap". Cases that get this
        // far have no duplicate tags, so the result is unambiguous.
        std::sort(sorted.begin(), sorted.end(),
                  [](const Record& a, const Record& b) { return tagOf(a.tag) < tagOf(b.tag); });
        // Has to stop the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(font.tables().size(), sorted.size());
        for (size_t i = 0; i < sorted.size(); ++i) {
            EXPECT_EQ(bytesOf(font.tables()[i]->tag()), sorted[i].tag);
            EXPECT_EQ(blockBytes(font.tables()[i]->serialise()),
                      testing_support::tableBytes(file, {sorted[i].tag, 0, sorted[i].offset, sorted[i].length}));
        }
    }
}

TEST(FontFileRead, AMissingFileCannotBeOpened) {
    std::string path = testing_support::temporaryDirectory() + "/missing.ttf";
    RecordingFontFile font;
    EXPECT_EQ(errorText([&] { font.read(path.c_str()); }), readingError(path, "Error opening file"));
}

TEST(FontFileRead, ReportsProgressOverTheFileSize) {
    std::string path = fileWith(sfnt({{"head", 44, 4}, {"maxp", 48, 8}}, 56));
    RecordingProgress progress;
    RecordingFontFile font;
    font.read(path.c_str(), &progress);
    EXPECT_EQ(progress.totals, std::vector<double>({1.0}));
    // The steps end after the 12-byte header, after the directory at 12 + 2 * 16 = 44, and after
    // the tables at 48 and 56, each divided by the file size of 56.
    EXPECT_EQ(progress.reports, std::vector<double>({12.0 / 56, 44.0 / 56, 48.0 / 56, 1.0}));
}

std::vector<std::string> tagsOf(const OpenType::FontFile& font) {
    std::vector<std::string> tags;
    for (const OpenType::TablePtr& table : font.tables()) tags.push_back(bytesOf(table->tag()));
    return tags;
}

TEST(FontFileTables, AddKeepsTagOrderAndOneTablePerTag) {
    RecordingFontFile font;
    // Added out of order on purpose; the list sorts them on insertion, capitals first.
    for (const char* tag : {"maxp", "head", "OS/2", "cvt "}) EXPECT_TRUE(font.add(rawTable(font, tag, Bytes()), true));
    EXPECT_EQ(tagsOf(font), std::vector<std::string>({"OS/2", "cvt ", "head", "maxp"}));

    OpenType::TablePtr original = font.find(Tag("head"), true);
    // The flag decides how a duplicate is refused: false returns false, true throws.
    EXPECT_FALSE(font.add(rawTable(font, "head", Bytes()), false));
    EXPECT_EQ(errorText([&] { font.add(rawTable(font, "head", Bytes()), true); }),
              "Font \"\": There is already a 'head' table.");
    // Neither refused add may have displaced the table already there.
    EXPECT_EQ(font.find(Tag("head"), true), original);
    EXPECT_EQ(font.tables().size(), 4u);
}

TEST(FontFileTables, ReplaceRemoveAndFind) {
    RecordingFontFile font;
    font.add(rawTable(font, "head", Bytes()), true);
    OpenType::TablePtr original = font.find(Tag("head"), true);
    OpenType::TablePtr replacement = rawTable(font, "head", Bytes());
    EXPECT_TRUE(font.replace(replacement, true));
    EXPECT_EQ(font.find(Tag("head"), true), replacement);
    // Only the local pointer still owns the table, so the font has let go of it.
    EXPECT_EQ(original.use_count(), 1) << "the replaced table is released";

    // With false, a table that has no predecessor is added and the result is false; with true, as
    // further down, the call throws and adds nothing.
    EXPECT_FALSE(font.replace(rawTable(font, "cmap", Bytes()), false));
    EXPECT_EQ(tagsOf(font), std::vector<std::string>({"cmap", "head"}));
    EXPECT_TRUE(font.remove(Tag("head"), true));
    EXPECT_EQ(replacement.use_count(), 1) << "the removed table is released";
    EXPECT_FALSE(font.remove(Tag("head"), false));
    // An optional find gives a null pointer when there is no such table.
    EXPECT_EQ(font.find(Tag("head"), false), OpenType::TablePtr());
    EXPECT_EQ(tagsOf(font), std::vector<std::string>({"cmap"}));

    const std::string missing = "Font \"\": No 'cvt' table was found.";
    EXPECT_EQ(errorText([&] { font.find(Tag("cvt "), true); }), missing);
    EXPECT_EQ(errorText([&] { font.replace(rawTable(font, "cvt ", Bytes()), true); }), missing);
    EXPECT_EQ(errorText([&] { font.remove(Tag("cvt "), true); }), missing);
    // The three failed calls have left the list unchanged.
    EXPECT_EQ(tagsOf(font), std::vector<std::string>({"cmap"}));
}

TEST(FontFileRead, ATableChangedInPlaceLeavesTheFileAsItWas) {
    std::string path = testing_support::FontBuilder().table("head", filler(2, 54)).table("name", filler(3, 13)).write();
    std::vector<uint8_t> input = testing_support::readFile(path);
    RecordingFontFile font;
    font.read(path.c_str());
    OpenType::BlockPtr name = font.find(tagOf("name"), true)->serialise();
    // Writes through the block that the table itself holds, so fetching the table again shows the
    // change. The value is stored big-endian, which makes 0xDE the first byte.
    OpenType::DataWriter(name).writeUInt32(0xDEADBEEF);
    EXPECT_EQ(blockBytes(font.find(tagOf("name"), true)->serialise())[0], 0xDE);
    // The change must stay in memory, even where the table's bytes come from a mapping of the
    // file.
    EXPECT_EQ(testing_support::readFile(path), input);
}

// Files that cannot be mapped are read as a stream, with the same failures.
TEST(FontFileRead, AnEmptyFileAndADirectoryAreReadErrors) {
    std::string empty = fileWith({});
    std::string directory = testing_support::temporaryDirectory();
    // Both paths exist and can be opened, and only the reading fails, hence "Error reading file"
    // rather than the "Error opening file" of a missing path.
    for (const std::string& path : {empty, directory}) {
        RecordingFontFile font;
        EXPECT_EQ(errorText([&] { font.read(path.c_str()); }), readingError(path, "Error reading file"));
    }
}

}  // namespace
