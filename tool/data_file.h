#ifndef TOOL_DATA_FILE_H
#define TOOL_DATA_FILE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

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
    // Up to four letters or digits, padded with blanks.
    OpenType::Tag tag();

private:
    const char* characters_;
    size_t length_;
    size_t position_ = 0;
};

// Reads a data file line by line and hands every line that is not a comment
// to parseLine, all under the context line naming the file. Every line must
// end with a line feed; tabs, line feeds, carriage returns and blanks after a
// line are skipped, so blank lines and leading blanks never reach parseLine.
void readDataFile(const util::shared_string& fileName, const std::function<void(DataLine&)>& parseLine);

#endif
