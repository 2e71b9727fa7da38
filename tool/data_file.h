#ifndef TOOL_DATA_FILE_H
#define TOOL_DATA_FILE_H

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string_view>

#include "opentype/core/exception.h"
#include "opentype/core/tag.h"
#include "util/shared_string.h"

// One line of a data file (without its line feed) and a reading position in
// it. The position may move past the end; every read checks it. Malformed
// fields throw OpenType::Exception "Invalid file format".
class DataLine {
public:
    DataLine(const char* characters, size_t length) : characters_(characters), length_(length) {}

    bool atEnd() const { return position_ >= length_; }
    // True when the line goes on with c.
    bool nextIs(char c) const { return !atEnd() && characters_[position_] == c; }
    // Moves past text when the line goes on with exactly these characters.
    bool skipText(const char* text);
    void advance(size_t count = 1) { position_ += count; }

    // Hexadecimal digits from the position on, accumulated in 32 bits; 0 when
    // there are none.
    uint32_t hexNumber();
    // The characters up to the next ';', leaving the position past it. The
    // view lasts as long as the line.
    std::string_view field();
    void skipField() { field(); }
    // Moves past count fields, each up to and including its ';'.
    void skipFields(int count);
    // Up to four letters or digits, padded with blanks.
    OpenType::Tag tag();

private:
    const char* characters_;
    size_t length_;
    size_t position_ = 0;
};

// A data file read line by line, all under the context line naming the file.
// Every line must end with a line feed; tabs, line feeds, carriage returns
// and blanks after a line are skipped, so blank lines and leading blanks never
// reach the reader. The file is read chunk by chunk into one buffer, used
// again and again: it costs far less than memory for the whole file.
class DataFile {
public:
    explicit DataFile(const util::shared_string& fileName);

    // The next line that is not a comment; false at the end of the file. The
    // line lasts until the next call.
    bool nextLine(DataLine& line);

private:
    // The next chunk of the file onto the end of the buffer; false once the
    // file is exhausted.
    bool readChunk();

    OpenType::ErrorContext context_;
    std::ifstream stream_;
    // buffer_ holds length_ bytes read, of which the line at position_ is
    // next; it grows only for a line longer than a chunk.
    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0;
    size_t length_ = 0;
    size_t position_ = 0;
    bool lineRead_ = false;
    bool more_ = true;
};

// Hands every line of the file that is not a comment to parseLine, under the
// context line naming the file.
template <class ParseLine>
void readDataFile(const util::shared_string& fileName, ParseLine&& parseLine) {
    DataFile file(fileName);
    DataLine line(nullptr, 0);
    while (file.nextLine(line)) parseLine(line);
}

#endif
