#include "opentype/file/font_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/font_builder.h"
#include "support/recording_font_file.h"
#include "support/recording_progress.h"
#include "support/sfnt_directory.h"

namespace {

using OpenType::RawTable;
using OpenType::Tag;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::RecordingFontFile;
using testing_support::RecordingProgress;
using testing_support::TableRecord;
using testing_support::text;

const std::string noTag(4, '\0');

Tag tagOf(const std::string& name) {
    return Tag(static_cast<uint8_t>(name[0]), static_cast<uint8_t>(name[1]), static_cast<uint8_t>(name[2]),
               static_cast<uint8_t>(name[3]));
}

std::string bytesOf(const Tag& tag) { return std::string(tag.bytes(), tag.bytes() + 4); }

struct Record {
    const char* tag;
    uint32_t offset;
    uint32_t length;
};

// A file with the given directory, cut or filled up to size; byte i of the
// file is i modulo 256, so each table's bytes show where they were read from.
std::vector<uint8_t> sfnt(const std::vector<Record>& records, uint32_t size, uint32_t version = 0x00010000,
                          std::optional<uint16_t> numTables = std::nullopt) {
    Bytes file;
    file.u32(version).u16(numTables.value_or(static_cast<uint16_t>(records.size()))).u16(0).u16(0).u16(0);
    for (const Record& record : records) file.tag(record.tag).u32(0).u32(record.offset).u32(record.length);
    std::vector<uint8_t> bytes = file.data();
    for (size_t i = bytes.size(); i < size; ++i) bytes.push_back(static_cast<uint8_t>(i));
    bytes.resize(size);
    return bytes;
}

std::string fileWith(const std::vector<uint8_t>& bytes) {
    std::string path = testing_support::temporaryDirectory() + "/font.ttf";
    testing_support::writeFile(path, bytes);
    return path;
}

// The printed text of the exception the action throws, or "no error".
template <class Action>
std::string errorText(Action action) {
    try {
        action();
    } catch (const OpenType::Exception& exception) {
        return text(exception.text());
    }
    return "no error";
}

std::string readingError(const std::string& path, const std::string& message) {
    return "Font \"" + path + "\", reading from file: " + message + ".";
}

struct ReadCase {
    const char* name;
    std::vector<Record> records;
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

TEST(FontFileRead, ChecksTheDirectory) {
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = sfnt(c.records, c.size, c.version, c.numTables);
        std::string path = fileWith(file);
        RecordingFontFile font;
        std::string error = errorText([&] { font.read(path.c_str()); });
        std::vector<std::string> expectedWarnings;
        for (const std::string& warning : c.warnings) expectedWarnings.push_back(readingError(path, warning));
        EXPECT_EQ(font.warnings, expectedWarnings);
        EXPECT_EQ(error, c.error.empty() ? "no error" : readingError(path, c.error));
        EXPECT_EQ(text(font.fileName()), path);
        if (!c.error.empty()) continue;

        // Every table is held, in tag order, with exactly its bytes.
        std::vector<Record> sorted = c.records;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Record& a, const Record& b) { return tagOf(a.tag) < tagOf(b.tag); });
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
    EXPECT_EQ(progress.reports, std::vector<double>({12.0 / 56, 44.0 / 56, 48.0 / 56, 1.0}));
}

OpenType::TablePtr rawTable(OpenType::FontFile& font, const std::string& tag, const Bytes& bytes) {
    return util::make_counted<RawTable>(&font, tagOf(tag), bytes.block());
}

std::vector<uint8_t> written(OpenType::FontFile& font) {
    std::string path = testing_support::temporaryDirectory() + "/out.ttf";
    font.write(path.c_str());
    return testing_support::readFile(path);
}

// Bytes that differ from table to table and do not end on a multiple of 4.
Bytes filler(uint8_t seed, size_t length) {
    Bytes bytes;
    for (size_t i = 0; i < length; ++i) bytes.u8(static_cast<uint8_t>(seed + i));
    return bytes;
}

std::vector<std::string> tagsOf(const OpenType::FontFile& font) {
    std::vector<std::string> tags;
    for (const OpenType::TablePtr& table : font.tables()) tags.push_back(bytesOf(table->tag()));
    return tags;
}

TEST(FontFileTables, AddKeepsTagOrderAndOneTablePerTag) {
    RecordingFontFile font;
    for (const char* tag : {"maxp", "head", "OS/2", "cvt "}) EXPECT_TRUE(font.add(rawTable(font, tag, Bytes()), true));
    EXPECT_EQ(tagsOf(font), std::vector<std::string>({"OS/2", "cvt ", "head", "maxp"}));

    OpenType::TablePtr original = font.find(Tag("head"), true);
    EXPECT_FALSE(font.add(rawTable(font, "head", Bytes()), false));
    EXPECT_EQ(errorText([&] { font.add(rawTable(font, "head", Bytes()), true); }),
              "Font \"\": There is already a 'head' table.");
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
    EXPECT_EQ(original.use_count(), 1) << "the replaced table is released";

    EXPECT_FALSE(font.replace(rawTable(font, "cmap", Bytes()), false));
    EXPECT_EQ(tagsOf(font), std::vector<std::string>({"cmap", "head"}));
    EXPECT_TRUE(font.remove(Tag("head"), true));
    EXPECT_EQ(replacement.use_count(), 1) << "the removed table is released";
    EXPECT_FALSE(font.remove(Tag("head"), false));
    EXPECT_EQ(font.find(Tag("head"), false), OpenType::TablePtr());
    EXPECT_EQ(tagsOf(font), std::vector<std::string>({"cmap"}));

    const std::string missing = "Font \"\": No 'cvt' table was found.";
    EXPECT_EQ(errorText([&] { font.find(Tag("cvt "), true); }), missing);
    EXPECT_EQ(errorText([&] { font.replace(rawTable(font, "cvt ", Bytes()), true); }), missing);
    EXPECT_EQ(errorText([&] { font.remove(Tag("cvt "), true); }), missing);
    EXPECT_EQ(tagsOf(font), std::vector<std::string>({"cmap"}));
}

TEST(FontFileWrite, ListsTagsInOrderAndLaysOutDataInTheRecommendedOrder) {
    RecordingFontFile font;
    const std::vector<std::pair<std::string, Bytes>> tables = {{"cvt ", filler(1, 6)},
                                                               {"glyf", filler(2, 9)},
                                                               {"head", filler(3, 54)},
                                                               {"loca", filler(4, 4)},
                                                               {"maxp", filler(5, 6)}};
    for (const auto& [tag, bytes] : tables) font.add(rawTable(font, tag, bytes), true);
    OpenType::BlockPtr headBytes = font.find(Tag("head"), true)->serialise();
    std::vector<uint8_t> headBefore = blockBytes(headBytes);

    std::vector<uint8_t> file = written(font);
    EXPECT_EQ(testing_support::bigEndian(file, 0, 4), 0x00010000u);
    EXPECT_EQ(testing_support::bigEndian(file, 4, 2), 5u);
    EXPECT_EQ(testing_support::bigEndian(file, 6, 2), 64u);
    EXPECT_EQ(testing_support::bigEndian(file, 8, 2), 2u);
    EXPECT_EQ(testing_support::bigEndian(file, 10, 2), 16u);

    std::vector<TableRecord> records = testing_support::tableRecords(file);
    ASSERT_EQ(records.size(), tables.size());
    for (size_t i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(tables[i].first);
        EXPECT_EQ(records[i].tag, tables[i].first);
        EXPECT_EQ(records[i].length, tables[i].second.size());
        EXPECT_EQ(records[i].checksum, testing_support::expectedChecksum(file, records[i]));
        std::vector<uint8_t> bytes = testing_support::tableBytes(file, records[i]);
        if (records[i].tag == "head") std::copy(headBefore.begin() + 8, headBefore.begin() + 12, bytes.begin() + 8);
        EXPECT_EQ(bytes, tables[i].second.data()) << "apart from the adjustment";
    }
    // Data in the order head, maxp, cvt, loca, glyf, each padded to 4 bytes with zeros.
    uint32_t offset = 12 + 16 * 5;
    for (size_t index : {2, 4, 0, 3, 1}) {
        EXPECT_EQ(records[index].offset, offset) << records[index].tag;
        for (uint32_t pad = records[index].length; pad % 4 != 0; ++pad) EXPECT_EQ(file[offset + pad], 0);
        offset += (records[index].length + 3) & ~3u;
    }
    EXPECT_EQ(file.size(), offset);
    EXPECT_EQ(testing_support::wordSum(file), 0xB1B0AFBAu);

    // The adjustment went into the file, not into the table's own bytes.
    EXPECT_EQ(blockBytes(headBytes), headBefore);
    EXPECT_EQ(written(font), file);
}

TEST(FontFileWrite, ComputesTheBinarySearchFields) {
    struct Case {
        int tables;
        uint32_t searchRange, entrySelector, rangeShift;
    };
    for (const Case& c : {Case{1, 16, 0, 0}, Case{10, 128, 3, 32}, Case{16, 256, 4, 0}}) {
        SCOPED_TRACE(c.tables);
        RecordingFontFile font;
        for (int i = 0; i < c.tables; ++i) font.add(rawTable(font, "t" + std::to_string(100 + i), filler(0, 4)), true);
        std::vector<uint8_t> file = written(font);
        EXPECT_EQ(testing_support::bigEndian(file, 4, 2), static_cast<uint32_t>(c.tables));
        EXPECT_EQ(testing_support::bigEndian(file, 6, 2), c.searchRange);
        EXPECT_EQ(testing_support::bigEndian(file, 8, 2), c.entrySelector);
        EXPECT_EQ(testing_support::bigEndian(file, 10, 2), c.rangeShift);
    }
}

TEST(FontFileWrite, KeepsShortAndEmptyTablesInPlace) {
    // A zero-length 'cmap' is written at the current offset, which the next
    // table then starts at; a 'head' too
    // short for the adjustment is written as it is, without one.
    RecordingFontFile font;
    font.add(rawTable(font, "head", filler(1, 6)), true);
    font.add(rawTable(font, "cmap", Bytes()), true);
    font.add(rawTable(font, "name", filler(2, 5)), true);
    std::vector<uint8_t> file = written(font);
    std::vector<TableRecord> records = testing_support::tableRecords(file);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].tag, "cmap");
    EXPECT_EQ(records[0].offset, 68u);
    EXPECT_EQ(records[0].length, 0u);
    EXPECT_EQ(records[1].tag, "head");
    EXPECT_EQ(records[1].offset, 60u);
    EXPECT_EQ(testing_support::tableBytes(file, records[1]), filler(1, 6).data());
    EXPECT_EQ(records[2].tag, "name");
    EXPECT_EQ(records[2].offset, 68u);
    EXPECT_EQ(testing_support::tableBytes(file, records[2]), filler(2, 5).data());
    EXPECT_EQ(file.size(), 76u);
    // Each table is padded with zeros to 4 bytes.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 66, file.begin() + 68), std::vector<uint8_t>(2, 0));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 73, file.end()), std::vector<uint8_t>(3, 0));
}

TEST(FontFileWrite, ReplacesItsOwnInputWithTheSameTables) {
    std::string path = testing_support::FontBuilder()
                           .table("DSIG", filler(1, 7))
                           .table("head", filler(2, 54))
                           .table("name", filler(3, 13))
                           .write();
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::vector<uint8_t> input = testing_support::readFile(path);
    RecordingFontFile font;
    font.read(path.c_str());
    font.write(path.c_str());

    std::vector<uint8_t> output = testing_support::readFile(path);
    std::vector<TableRecord> before = testing_support::tableRecords(input),
                             after = testing_support::tableRecords(output);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].tag, before[i].tag);
        EXPECT_EQ(testing_support::tableContent(output, after[i]), testing_support::tableContent(input, before[i]))
            << after[i].tag;
    }
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(FontFileRead, ATableChangedInPlaceLeavesTheFileAsItWas) {
    std::string path = testing_support::FontBuilder().table("head", filler(2, 54)).table("name", filler(3, 13)).write();
    std::vector<uint8_t> input = testing_support::readFile(path);
    RecordingFontFile font;
    font.read(path.c_str());
    OpenType::BlockPtr name = font.find(tagOf("name"), true)->serialise();
    OpenType::DataWriter(name).writeUInt32(0xDEADBEEF);
    EXPECT_EQ(blockBytes(font.find(tagOf("name"), true)->serialise())[0], 0xDE);
    EXPECT_EQ(testing_support::readFile(path), input);
}

// Files that cannot be mapped are read as a stream, with the same failures.
TEST(FontFileRead, AnEmptyFileAndADirectoryAreReadErrors) {
    std::string empty = fileWith({});
    std::string directory = testing_support::temporaryDirectory();
    for (const std::string& path : {empty, directory}) {
        RecordingFontFile font;
        EXPECT_EQ(errorText([&] { font.read(path.c_str()); }), readingError(path, "Error reading file"));
    }
}

TEST(FontFileWrite, ATargetThatCannotBeCreatedIsReported) {
    std::string path = testing_support::temporaryDirectory() + "/missing/out.ttf";
    RecordingFontFile font;
    EXPECT_EQ(errorText([&] { font.write(path.c_str()); }),
              "Font \"\", writing tables to file \"" + path + "\": Could not open file.");
}

// Limits the size of files this process writes, as a full disk would; the
// limit holds for root too. The signal it raises keeps its default action,
// ending the process, unless the writer ignores it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = signal(SIGXFSZ, SIG_DFL);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_;
    sighandler_t previousHandler_;
};

TEST(FontFileWrite, AFailedWriteLeavesTheExistingFileUntouched) {
    // The limit cuts the small font's one write short and refuses the large
    // one's data part way.
    for (size_t tableLength : {600, 100000}) {
        SCOPED_TRACE(tableLength);
        std::string directory = testing_support::temporaryDirectory();
        std::string path = directory + "/out.ttf";
        std::vector<uint8_t> existing = filler(7, 2000).data();
        testing_support::writeFile(path, existing);
        RecordingFontFile font;
        font.add(rawTable(font, "head", filler(1, 54)), true);
        font.add(rawTable(font, "glyf", filler(2, tableLength)), true);

        std::string error;
        {
            FileSizeLimit limit(512);
            error = errorText([&] { font.write(path.c_str()); });
        }
        EXPECT_EQ(error, "Font \"\", writing tables to file \"" + path + "\": Could not write file.");
        EXPECT_EQ(testing_support::readFile(path), existing);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator()),
                  1)
            << "the temporary file was left behind";
        EXPECT_EQ(signal(SIGXFSZ, SIG_DFL), SIG_DFL) << "the writer did not restore the signal's action";
    }
}

size_t entriesIn(const std::string& directory) {
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator()));
}

// The path's own status, a link's rather than its file's; all zeros when
// there is nothing at the path.
struct stat statusOf(const std::string& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status;
}

// A small font, the bytes it writes to a regular file and a fresh directory
// for the output under test.
class SmallFontWrite : public testing::Test {
protected:
    void SetUp() override {
        font.add(rawTable(font, "head", filler(1, 54)), true);
        font.add(rawTable(font, "name", filler(2, 9)), true);
        expected = written(font);
        directory = testing_support::temporaryDirectory();
    }

    RecordingFontFile font;
    std::vector<uint8_t> expected;
    std::string directory;
};

TEST_F(SmallFontWrite, ACharacterDeviceIsWrittenIntoNotReplaced) {
    std::string path = directory + "/null";
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "making a device needs root";
    font.write(path.c_str());
    struct stat status = statusOf(path);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_EQ(status.st_rdev, makedev(1, 3));
    EXPECT_EQ(entriesIn(directory), 1u);
}

TEST_F(SmallFontWrite, AFifoGetsTheWholeFontAndStays) {
    std::string path = directory + "/fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // With a reader already there the writer need not wait for one, and the
    // small font fits in the pipe's buffer until it is read.
    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    font.write(path.c_str());
    std::vector<uint8_t> received(expected.size() + 1);
    ssize_t length = ::read(reader, received.data(), received.size());
    ::close(reader);
    received.resize(static_cast<size_t>(std::max<ssize_t>(length, 0)));
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(S_ISFIFO(statusOf(path).st_mode));
    EXPECT_EQ(entriesIn(directory), 1u);
}

TEST_F(SmallFontWrite, ASymbolicLinkStaysAndTheFileItNamesIsReplaced) {
    std::filesystem::create_directory(directory + "/fonts");
    struct Case {
        const char* link;
        std::string destination;
        const char* file;  // the file that ends up holding the font
    } cases[] = {
        {"relative.ttf", "fonts/a.ttf", "fonts/a.ttf"},
        {"absolute.ttf", directory + "/fonts/b.ttf", "fonts/b.ttf"},
        {"fonts/chain.ttf", "../relative.ttf", "fonts/a.ttf"},
        {"dangling.ttf", "fonts/new.ttf", "fonts/new.ttf"},
    };
    testing_support::writeFile(directory + "/fonts/a.ttf", filler(7, 100).data());
    testing_support::writeFile(directory + "/fonts/b.ttf", filler(8, 100).data());
    ASSERT_EQ(::chmod((directory + "/fonts/a.ttf").c_str(), 0640), 0);
    for (const Case& c : cases) {
        std::string link = directory + "/" + c.link;
        ASSERT_EQ(::symlink(c.destination.c_str(), link.c_str()), 0) << c.link;
        font.write(link.c_str());
        EXPECT_EQ(testing_support::readFile(directory + "/" + c.file), expected) << c.link;
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.link;
    }
    struct stat status;
    ASSERT_EQ(::stat((directory + "/fonts/a.ttf").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // Four links and three files, no temporary file left.
    EXPECT_EQ(entriesIn(directory) + entriesIn(directory + "/fonts"), 8u);
}

TEST_F(SmallFontWrite, ANameOfTheLongestLengthIsWritten) {
    std::string name(251, 'n');
    std::string path = directory + "/" + name + ".ttf";
    font.write(path.c_str());
    EXPECT_EQ(testing_support::readFile(path), expected);
}

}  // namespace
