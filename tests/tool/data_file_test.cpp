#include "tool/data_file.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/data_files.h"
#include "tool/entry_point.h"

namespace {

using testing_support::readingError;
using testing_support::writeTextFile;

// Each line of these fixtures is "text;", so field() returns the whole line.
std::vector<std::string> linesOf(const std::string& path) {
    std::vector<std::string> lines;
    readDataFile(path.c_str(), [&lines](DataLine& line) { lines.emplace_back(line.field()); });
    return lines;
}

TEST(DataFile, SkipsCommentsAndWhitespaceBetweenLines) {
    std::string path =
        writeTextFile("list.txt", "#comment;\none;\n\n \t\r\n  two;\n\t#indented comment;\nthree ;\n\n \n");
    EXPECT_EQ(linesOf(path), (std::vector<std::string>{"one", "two", "three "}));
}

TEST(DataFile, KeepsCarriageReturnsAndLongLines) {
    for (size_t length : {254, 255, 256, 70000}) {
        std::string text(length, 'x');
        std::string path = writeTextFile("list.txt", text + ";\r\nnext\r;\n");
        EXPECT_EQ(linesOf(path), (std::vector<std::string>{text, "next\r"})) << length;
    }
}

// Separators at every offset within and across the eight characters tested
// at once, among characters whose codes lie next to ';' or differ from it in
// the top bit; each line is read field by field and again skipping the first
// three at once.
TEST(DataLine, FieldsEndAtTheirSeparatorWhereverItFalls) {
    std::vector<std::vector<std::string>> expected;
    std::string text;
    for (char neighbour : {':', '<', '\x01', '\xbb', '\xff'}) {
        for (size_t length = 0; length < 20; ++length) {
            std::vector<std::string> fields = {std::string(length, neighbour), std::string(length % 7, neighbour), "",
                                               std::string(19 - length, neighbour)};
            for (const std::string& field : fields) text += field + ";";
            text += "\n";
            expected.push_back(fields);
        }
    }
    std::vector<std::vector<std::string>> read;
    std::vector<std::string> lastFields;
    readDataFile(writeTextFile("list.txt", text).c_str(), [&](DataLine& line) {
        DataLine again = line;
        std::vector<std::string> fields;
        while (!line.atEnd()) fields.emplace_back(line.field());
        read.push_back(fields);
        again.skipFields(3);
        lastFields.emplace_back(again.field());
    });
    ASSERT_EQ(read, expected);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lastFields[i], expected[i][3]) << i;
}

// Digits of both cases among the characters next to them in code, and more
// digits than 32 bits hold; the rest of the line shows where reading stopped.
TEST(DataLine, HexNumbersEndAtTheFirstOtherCharacter) {
    struct Case {
        const char* text;
        uint32_t value;
        const char* rest;
    } cases[] = {
        {"0041;", 0x41, ""},
        {"09AFaf;", 0x9AFAF, ""},
        {"abCDef ;", 0xABCDEF, " "},
        {"/0;", 0, "/0"},
        {"1:;", 1, ":"},
        {"F@;", 0xF, "@"},
        {"FG;", 0xF, "G"},
        {"f`;", 0xF, "`"},
        {"fg;", 0xF, "g"},
        {"\xb0;", 0, "\xb0"},
        {"123456789;", 0x23456789, ""},
        {";", 0, ""},
    };
    for (const Case& c : cases) {
        DataLine line(c.text, std::strlen(c.text));
        EXPECT_EQ(line.hexNumber(), c.value) << c.text;
        EXPECT_EQ(line.field(), c.rest) << c.text;
    }
    DataLine empty("", 0);
    EXPECT_EQ(empty.hexNumber(), 0u);
}

TEST(DataLine, TextIsSkippedOnlyWhenWholeAtThePosition) {
    struct Case {
        const char* text;
        bool skipped;
        const char* rest;
    } cases[] = {
        {"<compat> 0041;", true, "0041"},
        {"<compat>0041;", false, "<compat>0041"},
        {"<font> 0041;", false, "<font> 0041"},
        {"<compa;", false, "<compa"},
        {";", false, ""},
    };
    for (const Case& c : cases) {
        DataLine line(c.text, std::strlen(c.text));
        EXPECT_EQ(line.skipText("<compat> "), c.skipped) << c.text;
        EXPECT_EQ(line.field(), c.rest) << c.text;
    }
    DataLine shorter("<compat", 7);
    EXPECT_FALSE(shorter.skipText("<compat> "));
    DataLine empty("", 0);
    EXPECT_FALSE(empty.skipText("<compat> "));
}

// The field after skipping some fields one by one and then some at once, or
// the error's message.
std::string fieldAfter(DataLine line, int skippedOneByOne, int skippedAtOnce) {
    try {
        for (int i = 0; i < skippedOneByOne; ++i) line.skipField();
        line.skipFields(skippedAtOnce);
        return std::string(line.field());
    } catch (const OpenType::Exception& error) {
        return error.what();
    }
}

// Separators before, at and after the end of the characters whose ';' are
// noted while a line's end is searched for, with lines falling at every
// offset of the file's pages: every skip must end where a search of the line
// alone ends.
TEST(DataLine, SeparatorsNotedWithTheLineEndAgreeWithASearch) {
    std::vector<std::string> lines;
    for (size_t length = 0; length <= 80; ++length)
        lines.push_back(std::string(length, 'x') + ";" + std::string(length % 5, ':') + ";;" +
                        std::string(length % 3, '<') + ";tail");
    std::string text;
    for (int repeat = 0; repeat < 40; ++repeat)
        for (const std::string& line : lines) text += line + "\n";
    size_t lineIndex = 0;
    readDataFile(writeTextFile("list.txt", text).c_str(), [&](DataLine& line) {
        const std::string& expected = lines[lineIndex++ % lines.size()];
        for (int oneByOne = 0; oneByOne <= 4; ++oneByOne)
            for (int atOnce = 1; atOnce <= 5; ++atOnce)
                ASSERT_EQ(fieldAfter(line, oneByOne, atOnce),
                          fieldAfter(DataLine(expected.data(), expected.size()), oneByOne, atOnce))
                    << expected << " " << oneByOne << " " << atOnce;
    });
    EXPECT_EQ(lineIndex, 40 * lines.size());
}

// Text at the very end of readable memory, right before a page that cannot
// be read: a scan that reads one character too far ends the test.
class TextBeforeUnreadablePage {
public:
    explicit TextBeforeUnreadablePage(const std::string& text) {
        size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_t readable = (text.size() + page - 1) / page * page;
        size_ = readable + page;
        mapping_ = static_cast<char*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(mapping_, MAP_FAILED);
        EXPECT_EQ(mprotect(mapping_ + readable, page, PROT_NONE), 0);
        text_ = mapping_ + readable - text.size();
        std::memcpy(text_, text.data(), text.size());
        length_ = text.size();
    }
    ~TextBeforeUnreadablePage() { munmap(mapping_, size_); }

    // The lines, each followed by '|', or the error's message.
    std::string lines() const {
        std::string joined;
        std::string error = readingError([&] {
            OpenType::ErrorContext context("Reading text");
            DataLines lines(text_, length_);
            DataLine line(nullptr, 0);
            while (lines.nextLine(line)) joined += std::string(line.field()) + "|";
        });
        return error.empty() ? joined : error;
    }

private:
    char* mapping_;
    size_t size_;
    char* text_;
    size_t length_;
};

// Texts shorter than the window, as long and around it, and around a page,
// whose last line ends right at the end: lines of changing lengths, so that
// the window meets the end at changing offsets.
TEST(DataLines, TextIsReadUpToItsLastCharacterAndNoFurther) {
    for (size_t size : {2, 3, 40, 63, 64, 65, 127, 128, 129, 4095, 4096, 4097, 8192}) {
        std::string text;
        std::string expected;
        for (size_t index = 0; text.size() < size; ++index) {
            size_t remaining = size - text.size();
            size_t length = std::min(remaining, 2 + index * 37 % 90);
            if (remaining - length == 1) ++length;
            std::string field(length - 2, static_cast<char>('a' + index % 26));
            text += field + ";\n";
            expected += field + "|";
        }
        ASSERT_EQ(text.size(), size);
        EXPECT_EQ(TextBeforeUnreadablePage(text).lines(), expected) << size;
        EXPECT_EQ(TextBeforeUnreadablePage(text + " \r\n\t").lines(), expected) << size;
        EXPECT_EQ(TextBeforeUnreadablePage(text.substr(0, size - 1)).lines(), "Reading text: Error reading file.")
            << size;
        std::string fromFile;
        for (const std::string& line : linesOf(writeTextFile("list.txt", text))) fromFile += line + "|";
        EXPECT_EQ(fromFile, expected) << size;
    }
    EXPECT_EQ(TextBeforeUnreadablePage("").lines(), "Reading text: Error reading file.");
}

TEST(DataFile, DamagedFilesFailWithTheirMessage) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Error reading file"},
        {"\none;\n", "Error reading file"},
        {"one;\ntwo;", "Error reading file"},
        {"one;\n  \n#last;", "Error reading file"},
        {"one;\nno separator\n", "Invalid file format"},
    };
    for (const Case& c : cases) {
        std::string path = writeTextFile("list.txt", c.text);
        EXPECT_EQ(readingError([&] { linesOf(path); }), "Reading from file \"" + path + "\": " + c.message + ".")
            << c.text;
    }
}

TEST(DataFile, MissingAndUnreadableFilesFail) {
    std::string directory = testing_support::temporaryDirectory();
    std::string missing = directory + "/missing.txt";
    EXPECT_EQ(readingError([&] { linesOf(missing); }), "Reading from file \"" + missing + "\": Error opening file.");
    // A directory opens but cannot be read.
    EXPECT_EQ(readingError([&] { linesOf(directory); }),
              "Reading from file \"" + directory + "\": Error reading file.");
}

TEST(DataFile, FilesThatCannotBeSizedOrAreVastAreNotRead) {
    std::string directory = testing_support::temporaryDirectory();
    std::string device = directory + "/device.txt";
    std::filesystem::create_symlink("/dev/zero", device);
    // Sparse: its quarter of a gigabyte takes no disk space.
    std::string vast = directory + "/vast.txt";
    testing_support::writeFile(vast, {'l', 'i', 'n', 'e', ';', '\n'});
    std::filesystem::resize_file(vast, (uint64_t(256) << 20) + 1);
    std::vector<std::string> paths = {device, vast};
    // A regular file of the kernel's that cannot be mapped.
    const char* unmappable = "/sys/devices/system/cpu/online";
    if (std::filesystem::exists(unmappable)) paths.push_back(unmappable);
    for (const std::string& path : paths)
        EXPECT_EQ(readingError([&] { linesOf(path); }), "Reading from file \"" + path + "\": Error reading file.")
            << path;
    std::filesystem::remove_all(directory);
}

TEST(DataFile, ErrorEndsTheToolRunWithOneLine) {
    std::string path = writeTextFile("glyphlist.txt", "A;0041\nB\n");
    const char* argv[] = {"quilvane", path.c_str(), "out.ttf"};
    testing::internal::CaptureStdout();
    int status =
        runTool(3, argv,
                [](const util::shared_string& inputPath, const util::shared_string&, OpenType::LayoutMode,
                   const ConversionSwitches&) { readDataFile(inputPath, [](DataLine& line) { line.skipField(); }); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: Reading from file \"" + path + "\": Invalid file format.\n");
}

}  // namespace
