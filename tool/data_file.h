#ifndef TOOL_DATA_FILE_H
#define TOOL_DATA_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "opentype/core/exception.h"
#include "opentype/core/tag.h"
#include "util/counted_ptr.h"
#include "util/mapped_file.h"
#include "util/shared_string.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

#ifdef __SSE2__
inline __m128i load16(const char* first) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(first)); }

// The sixteen characters equal to c, one bit each, the first character's
// lowest.
inline uint32_t matchesIn16(__m128i characters, char c) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(characters, _mm_set1_epi8(c))));
}
#endif

// The position of the count-th set bit of mask (from 1), or -1 when it has
// fewer; count goes down by the bits passed.
inline int nthSetBit(uint64_t mask, int& count) {
    // Most searches end within the mask: the bits before the one sought are
    // dropped without testing each, and counted only when it is not there.
    uint64_t fromSought = mask;
    for (int passed = 1; passed < count; ++passed) fromSought &= fromSought - 1;
    if (fromSought != 0) {
        count = 0;
        return __builtin_ctzll(fromSought);
    }
    count -= __builtin_popcountll(mask);
    return -1;
}

// Where the count-th ';' (from 1) lies in [first, last), or null when there
// are fewer. Fields are mostly a few characters long, where a call to memchr
// costs more than the search: sixteen characters are tested at once where the
// processor can, else eight. This scanner, against a reader that searches
// with std::string_view::find, saves 8 to 11% of the instructions of a whole
// run on a font (reading UnicodeData.txt's 35,000 lines is most of it).
inline const char* findSeparator(const char* first, const char* last, int count = 1) {
#ifdef __SSE2__
    for (; last - first >= 16; first += 16) {
        int bit = nthSetBit(matchesIn16(load16(first), ';'), count);
        if (bit >= 0) return first + bit;
    }
#endif
    for (; last - first >= 8; first += 8) {
        int bit = nthSetBit(bytesEqualTo(wordAt(first), ';'), count);
        if (bit >= 0) return first + bit / 8;
    }
    for (; first != last; ++first)
        if (*first == ';' && --count == 0) return first;
    return nullptr;
}

// The ';' of a line's first characters are noted while its line feed is
// searched for, so that its first fields need no search of their own: as many
// as one mask holds, which covers the short leading fields of most lines. Of
// the scanner's savings this is 6 to 8% of a whole run's instructions.
constexpr size_t separatorWindow = 64;

// Where a line starting at first ends, with the ';' among its first window
// characters, one bit each; lineFeed is null when none of the available
// characters is a line feed.
struct LineScan {
    const char* lineFeed = nullptr;
    uint64_t separators = 0;
    size_t window = 0;
};

#ifdef __SSE2__
// The ';' and the line feeds among the window's characters from first, one
// bit each, the first character's lowest.
inline LineScan matchesInWindow(const char* first) {
    LineScan scan;
    uint64_t lineFeeds = 0;
    for (size_t offset = 0; offset < separatorWindow; offset += 16) {
        __m128i characters = load16(first + offset);
        scan.separators |= uint64_t(matchesIn16(characters, ';')) << offset;
        lineFeeds |= uint64_t(matchesIn16(characters, '\n')) << offset;
    }
    if (lineFeeds == 0) {
        scan.window = separatorWindow;
    } else {
        scan.window = static_cast<size_t>(__builtin_ctzll(lineFeeds));
        scan.separators &= (lineFeeds & (0 - lineFeeds)) - 1;
        scan.lineFeed = first + scan.window;
    }
    return scan;
}
#endif

// Most lines end within the window, tested all at once; a longer line and
// the few characters left at the end of the text are searched for the line
// feed alone.
inline LineScan scanLine(const char* first, size_t available) {
    LineScan scan;
#ifdef __SSE2__
    if (available >= separatorWindow) {
        scan = matchesInWindow(first);
        if (scan.lineFeed != nullptr) return scan;
    }
#endif
    scan.lineFeed = static_cast<const char*>(std::memchr(first + scan.window, '\n', available - scan.window));
    return scan;
}

// Tabs, line feeds, carriage returns and blanks; the test of a character
// above the blank ends at once.
inline bool isSkippedWhitespace(char c) {
    constexpr uint64_t skipped =
        (uint64_t(1) << '\t') | (uint64_t(1) << '\n') | (uint64_t(1) << '\r') | (uint64_t(1) << ' ');
    return static_cast<uint8_t>(c) <= ' ' && ((skipped >> static_cast<uint8_t>(c)) & 1) != 0;
}

[[noreturn]] void throwInvalidFormat();
[[noreturn]] void throwReadError();

}  // namespace data_file_detail

// One line of a data file (without its line feed) and a reading position in
// it. The position may move past the end; every read checks it. Malformed
// fields throw OpenType::Exception "Invalid file format".
class DataLine {
public:
    DataLine(const char* characters, size_t length) : characters_(characters), length_(length) {}
    // A line whose ';' among its first window characters are known, one bit
    // each.
    DataLine(const char* characters, size_t length, uint64_t separators, size_t window)
        : characters_(characters), length_(length), separators_(separators), window_(window) {}

    bool atEnd() const { return position_ >= length_; }
    // True when the line goes on with c.
    bool nextIs(char c) const { return !atEnd() && characters_[position_] == c; }
    // Moves past text, which is not empty, when the line goes on with exactly
    // these characters.
    bool skipText(const char* text);
    void advance(size_t count = 1) { position_ += count; }

    // Hexadecimal digits from the position on, accumulated in 32 bits; 0 when
    // there are none.
    uint32_t hexNumber();
    // The characters up to the next ';', leaving the position past it. The
    // view lasts as long as the line.
    std::string_view field() {
        size_t start = position_;
        skipFields(1);
        return std::string_view(characters_ + start, position_ - 1 - start);
    }
    void skipField() { skipFields(1); }
    // Moves past count fields, each up to and including its ';'.
    void skipFields(int count) {
        if (atEnd()) data_file_detail::throwInvalidFormat();
        const char* searchFrom = characters_ + position_;
        if (position_ < window_) {
            int bit = data_file_detail::nthSetBit(separators_ >> position_, count);
            if (bit >= 0) {
                position_ += static_cast<size_t>(bit) + 1;
                return;
            }
            searchFrom = characters_ + window_;
        }
        const char* separator = data_file_detail::findSeparator(searchFrom, characters_ + length_, count);
        if (separator == nullptr) data_file_detail::throwInvalidFormat();
        position_ = static_cast<size_t>(separator - characters_) + 1;
    }
    // Up to four letters or digits, padded with blanks.
    OpenType::Tag tag();

private:
    const char* characters_;
    size_t length_;
    uint64_t separators_ = 0;
    size_t window_ = 0;
    size_t position_ = 0;
};

// The lines of a data file's text. Every line must end with a line feed;
// tabs, line feeds, carriage returns and blanks after a line are skipped, so
// blank lines and leading blanks never reach the reader. Nothing past the
// text's end is read: the end of a mapping may be the end of the readable
// memory.
class DataLines {
public:
    DataLines(const char* text, size_t length) : text_(text), length_(length) {}

    // The next line that is not a comment; false at the end of the text. The
    // line lasts as long as the text.
    bool nextLine(DataLine& line) {
        for (;;) {
            if (lineRead_) skipWhitespace();
            const char* start = text_ + position_;
            data_file_detail::LineScan scan;
            if (position_ < length_) scan = data_file_detail::scanLine(start, length_ - position_);
            if (scan.lineFeed == nullptr) return atEndOfText();
            size_t lineLength = static_cast<size_t>(scan.lineFeed - start);
            // Only the first line can be empty: after a line, line feeds are
            // skipped.
            if (lineLength == 0) data_file_detail::throwReadError();
            position_ += lineLength + 1;
            lineRead_ = true;
            if (*start != '#') {
                line = DataLine(start, lineLength, scan.separators, scan.window);
                return true;
            }
        }
    }

private:
    void skipWhitespace() {
        while (position_ < length_ && data_file_detail::isSkippedWhitespace(text_[position_])) ++position_;
    }
    // An empty text and a last line without a line feed both leave no line
    // to return.
    bool atEndOfText() const {
        if (!lineRead_ || position_ < length_) data_file_detail::throwReadError();
        return false;
    }

    const char* text_;
    size_t length_;
    size_t position_ = 0;
    bool lineRead_ = false;
};

// A data file read line by line, all under the context line naming the file.
class DataFile {
public:
    explicit DataFile(const util::shared_string& fileName);

    // The file's bytes, which the lines point into: a list that keeps text of
    // the lines holds them.
    const util::counted_ptr<const util::MappedFile>& bytes() const { return file_; }

    // Hands every line that is not a comment to parseLine. The file's pages
    // are then given back: of UnicodeData.txt's 1.9 MB the run reads again
    // only the names of the characters it treats. That keeps a quarter of a
    // run's peak resident memory off (1.8 MB of 7.4 on DejaVu Sans), at no
    // cost in instructions or page faults.
    template <class ParseLine>
    void readLines(ParseLine&& parseLine) {
        DataLine line(nullptr, 0);
        while (lines_.nextLine(line)) parseLine(line);
        file_->releasePages();
    }

private:
    OpenType::ErrorContext context_;
    util::counted_ptr<const util::MappedFile> file_;
    DataLines lines_;
};

// Hands every line of the file that is not a comment to parseLine, under the
// context line naming the file.
template <class ParseLine>
void readDataFile(const util::shared_string& fileName, ParseLine&& parseLine) {
    DataFile(fileName).readLines(parseLine);
}

#endif
