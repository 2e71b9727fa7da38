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

namespace data_file_detail {

// Eight characters with the first in the lowest byte; compilers make this one
// load on a little-endian machine.
inline uint64_t wordAt(const char* characters) {
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word |= uint64_t(static_cast<uint8_t>(characters[i])) << (8 * i);
    return word;
}

constexpr uint64_t lowBits = 0x0101010101010101;
constexpr uint64_t highBits = lowBits << 7;

// The top bit of each byte of word that equals c, and no other bit.
inline uint64_t bytesEqualTo(uint64_t word, char c) {
    uint64_t differences = word ^ (lowBits * static_cast<uint8_t>(c));
    return ~(((differences & ~highBits) + ~highBits) | differences | ~highBits);
}

// Where the count-th ';' (from 1) lies in [first, last), or null when there
// are fewer. Fields are mostly a few characters long, where a call to memchr
// costs more than the search: eight characters are tested at once.
inline const char* findSeparator(const char* first, const char* last, int count = 1) {
    for (; last - first >= 8; first += 8)
        for (uint64_t separators = bytesEqualTo(wordAt(first), ';'); separators != 0; separators &= separators - 1)
            if (--count == 0) return first + __builtin_ctzll(separators) / 8;
    for (; first != last; ++first)
        if (*first == ';' && --count == 0) return first;
    return nullptr;
}

[[noreturn]] void throwInvalidFormat();

}  // namespace data_file_detail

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
    std::string_view field() {
        const char* start = characters_ + position_;
        skipFields(1);
        return std::string_view(start, characters_ + position_ - 1 - start);
    }
    void skipField() { skipFields(1); }
    // Moves past count fields, each up to and including its ';'.
    void skipFields(int count) {
        if (atEnd()) data_file_detail::throwInvalidFormat();
        const char* separator = data_file_detail::findSeparator(characters_ + position_, characters_ + length_, count);
        if (separator == nullptr) data_file_detail::throwInvalidFormat();
        position_ = static_cast<size_t>(separator - characters_) + 1;
    }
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
