// Writing a font file: the layout of the file, and its replacement of the
// target (a failure leaves the target as it was; links, devices and FIFOs).

#include "opentype/file/file_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "opentype/file/font_file.h"
#include "support/bytes.h"
#include "support/font_builder.h"
#include "support/font_file_fixtures.h"
#include "support/recording_font_file.h"
#include "support/sfnt_directory.h"

namespace {

using OpenType::Tag;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::errorText;
using testing_support::fileWith;
using testing_support::filler;
using testing_support::rawTable;
using testing_support::RecordingFontFile;
using testing_support::TableRecord;
using testing_support::tagOf;
using testing_support::written;
using Record = testing_support::DirectoryRecord;

// The tables are added in tag order, so directory record i belongs to tables[i] throughout.
TEST(FontFileWrite, ListsTagsInOrderAndLaysOutDataInTheRecommendedOrder) {
    RecordingFontFile font;
    const std::vector<std::pair<std::string, Bytes>> tables = {{"cvt ", filler(1, 6)},
                                                               {"glyf", filler(2, 9)},
                                                               {"head", filler(3, 54)},
                                                               {"loca", filler(4, 4)},
                                                               {"maxp", filler(5, 6)}};
    for (const auto& [tag, bytes] : tables) font.add(rawTable(font, tag, bytes), true);
    OpenType::BlockPtr headBytes = font.find(Tag("head"), true)->serialise();
    // A copy taken before any write, to show later that writing leaves the table's own bytes
    // alone.
    std::vector<uint8_t> headBefore = blockBytes(headBytes);

    std::vector<uint8_t> file = written(font);
    EXPECT_EQ(testing_support::bigEndian(file, 0, 4), 0x00010000u);
    EXPECT_EQ(testing_support::bigEndian(file, 4, 2), 5u);
    // The largest power of two not above 5 tables is 4: searchRange is 4 * 16 = 64, entrySelector
    // is log2(4) = 2 and rangeShift is 5 * 16 - 64 = 16.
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
        // Bytes 8 to 11 of 'head' hold the checksum adjustment, which the writer fills in. Putting
        // the original four bytes back into the copy lets the whole table be compared.
        if (records[i].tag == "head") std::copy(headBefore.begin() + 8, headBefore.begin() + 12, bytes.begin() + 8);
        EXPECT_EQ(bytes, tables[i].second.data()) << "apart from the adjustment";
    }
    // Data in the order head, maxp, cvt, loca, glyf, each padded to 4 bytes with zeros.
    uint32_t offset = 12 + 16 * 5;
    // The indices refer to the tag-ordered records: 2 is head, 4 maxp, 0 cvt, 3 loca and 1 glyf.
    // With the directory ending at 12 + 16 * 5 = 92, the tables start at 92, 148, 156, 164 and
    // 168.
    for (size_t index : {2, 4, 0, 3, 1}) {
        EXPECT_EQ(records[index].offset, offset) << records[index].tag;
        for (uint32_t pad = records[index].length; pad % 4 != 0; ++pad) EXPECT_EQ(file[offset + pad], 0);
        // Rounds the length up to a multiple of 4: 54 becomes 56, and 4 stays 4.
        offset += (records[index].length + 3) & ~3u;
    }
    // The last table is padded as well: glyf's 9 bytes at 168 take 12, so the file ends at 180.
    EXPECT_EQ(file.size(), offset);
    // The adjustment is chosen so that the 32-bit words of the whole file, itself included, add up
    // to this constant modulo 2^32.
    EXPECT_EQ(testing_support::wordSum(file), 0xB1B0AFBAu);

    // The adjustment went into the file, not into the table's own bytes.
    EXPECT_EQ(blockBytes(headBytes), headBefore);
    // A second write must give the same bytes, which it could not if the first had left something
    // behind in the tables.
    EXPECT_EQ(written(font), file);
}

TEST(FontFileWrite, ComputesTheBinarySearchFields) {
    struct Case {
        int tables;
        uint32_t searchRange, entrySelector, rangeShift;
    };
    // One table is the smallest case, and 16 is an exact power of two, so nothing is left for
    // rangeShift. For 10 tables the power is 8: 8 * 16 = 128, log2(8) = 3 and 10 * 16 - 128 = 32.
    for (const Case& c : {Case{1, 16, 0, 0}, Case{10, 128, 3, 32}, Case{16, 256, 4, 0}}) {
        SCOPED_TRACE(c.tables);
        RecordingFontFile font;
        // Counting from 100 keeps each tag at four characters, "t100", "t101" and so on, all
        // different and already in order.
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
    // The directory ends at 12 + 3 * 16 = 60, where 'head' starts. Its 6 bytes are padded to 8, so
    // the next offset is 68, which the empty 'cmap' shares with 'name'.
    EXPECT_EQ(records[0].offset, 68u);
    EXPECT_EQ(records[0].length, 0u);
    EXPECT_EQ(records[1].tag, "head");
    EXPECT_EQ(records[1].offset, 60u);
    EXPECT_EQ(testing_support::tableBytes(file, records[1]), filler(1, 6).data());
    EXPECT_EQ(records[2].tag, "name");
    EXPECT_EQ(records[2].offset, 68u);
    EXPECT_EQ(testing_support::tableBytes(file, records[2]), filler(2, 5).data());
    // 'name' ends at 68 + 5 = 73 and is padded up to 76.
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
    // Gives the file permissions whose survival can be checked after it has been replaced.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::vector<uint8_t> input = testing_support::readFile(path);
    RecordingFontFile font;
    font.read(path.c_str());
    // Writes over the very file the tables were read from, so their data has to stay readable
    // until the new file is complete.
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
    // The mask drops the file type and keeps the permission, set-ID and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // The font is the only entry in its directory, so no temporary file remains next to it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

// The directory "missing" does not exist, so creating the file fails before any data is written.
// The font name in the message is empty because this font was not read from a file.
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
        // Lowers only the soft limit. The hard limit stays as it was, since an unprivileged
        // process could not raise it again in the destructor.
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

// Both fonts exceed the limit of 512 bytes: the directory takes 12 + 2 * 16 = 44 and 'head' 56
// with its padding, so the files would have 700 and 100100 bytes.
TEST(FontFileWrite, AFailedWriteLeavesTheExistingFileUntouched) {
    // The limit cuts the small font's one write short and refuses the large
    // one's data part way.
    for (size_t tableLength : {600, 100000}) {
        SCOPED_TRACE(tableLength);
        std::string directory = testing_support::temporaryDirectory();
        std::string path = directory + "/out.ttf";
        std::vector<uint8_t> existing = filler(7, 2000).data();
        // Written before the limit applies, as its 2000 bytes would exceed it too.
        testing_support::writeFile(path, existing);
        RecordingFontFile font;
        font.add(rawTable(font, "head", filler(1, 54)), true);
        font.add(rawTable(font, "glyf", filler(2, tableLength)), true);

        std::string error;
        {
            // The limit covers every regular file the process writes, so it is confined to this
            // block and lifted before the checks below.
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

// Counts direct entries only, without "." and ".."; a subdirectory or a link counts as one,
// whatever it holds or names.
size_t entriesIn(const std::string& directory) {
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator()));
}

// The path's own status, a link's rather than its file's; all zeros when
// there is nothing at the path.
struct stat statusOf(const std::string& path) {
    // Zeroed first because the result of lstat is not checked: if the call fails, tests such as
    // S_ISFIFO on the mode are false.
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
        // Serves as the reference for the tests below, which write the same font again; this
        // relies on repeated writes giving identical bytes.
        expected = written(font);
        directory = testing_support::temporaryDirectory();
    }

    RecordingFontFile font;
    std::vector<uint8_t> expected;
    std::string directory;
};

TEST_F(SmallFontWrite, ACharacterDeviceIsWrittenIntoNotReplaced) {
    std::string path = directory + "/null";
    // Without the privilege to make a device node the test is skipped rather than failed.
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "making a device needs root";
    font.write(path.c_str());
    struct stat status = statusOf(path);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    // The same device number shows that the node is still the one made above, where a replacement
    // by renaming would have put a regular file at the path.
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
    // One byte more than expected, so that surplus output would show up as a longer result instead
    // of being cut off unnoticed.
    std::vector<uint8_t> received(expected.size() + 1);
    // The write has returned, so the font's 112 bytes are all in the pipe and one read can fetch
    // them.
    ssize_t length = ::read(reader, received.data(), received.size());
    ::close(reader);
    // A failed read returns -1, which would turn into an enormous size; taken as 0, it makes the
    // comparison below fail instead.
    received.resize(static_cast<size_t>(std::max<ssize_t>(length, 0)));
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(S_ISFIFO(statusOf(path).st_mode));
    EXPECT_EQ(entriesIn(directory), 1u);
}

TEST_F(SmallFontWrite, ASymbolicLinkStaysAndTheFileItNamesIsReplaced) {
    // This directory is itself one of the eight entries counted at the end of the test.
    std::filesystem::create_directory(directory + "/fonts");
    struct Case {
        const char* link;
        // The text stored in the link. A relative one is resolved from the directory holding the
        // link, so "../relative.ttf" in fonts/chain.ttf leads to relative.ttf and from there to
        // fonts/a.ttf. The cases therefore have to run in order, as the chain needs the link made
        // by the first.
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
    // The mode is checked after the loop, when a.ttf has been replaced through two links.
    ASSERT_EQ(::chmod((directory + "/fonts/a.ttf").c_str(), 0640), 0);
    for (const Case& c : cases) {
        std::string link = directory + "/" + c.link;
        ASSERT_EQ(::symlink(c.destination.c_str(), link.c_str()), 0) << c.link;
        font.write(link.c_str());
        EXPECT_EQ(testing_support::readFile(directory + "/" + c.file), expected) << c.link;
        // Looks at the path itself without following it, so a regular file put in the link's place
        // would be noticed.
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.link;
    }
    struct stat status;
    ASSERT_EQ(::stat((directory + "/fonts/a.ttf").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // Four links and three files, no temporary file left.
    EXPECT_EQ(entriesIn(directory) + entriesIn(directory + "/fonts"), 8u);
}

TEST_F(SmallFontWrite, ANameOfTheLongestLengthIsWritten) {
    // With ".ttf" the name has 251 + 4 = 255 bytes, the usual limit for one path component on
    // Linux. A temporary name made by adding to the target's name would be too long to create.
    std::string name(251, 'n');
    std::string path = directory + "/" + name + ".ttf";
    font.write(path.c_str());
    EXPECT_EQ(testing_support::readFile(path), expected);
}

}  // namespace
