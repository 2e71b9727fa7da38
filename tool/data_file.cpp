#include "tool/data_file.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "opentype/core/exception.h"

namespace {

OpenType::Exception invalidFormat() { return OpenType::Exception("Invalid file format"); }

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

uint32_t hexDigitValue(char c) {
    if (c <= '9') return static_cast<uint32_t>(c - '0');
    return static_cast<uint32_t>((c | 0x20) - 'a' + 10);
}

bool isTagCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool isSkippedWhitespace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// The whole file, read in large chunks: the files are small enough to hold,
// and scanning memory is far faster than reading a stream character by
// character.
std::string readContents(const util::shared_string& fileName) {
    std::string path(fileName.begin(), fileName.end());
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open()) throw OpenType::Exception("Error opening file");
    stream.exceptions(std::ios::badbit);
    constexpr size_t chunkSize = 1 << 16;
    std::string contents;
    // Room for the whole file spares the copies of a growing buffer; what is
    // not a regular file has no size and is read all the same.
    std::error_code sizeUnknown;
    std::uintmax_t size = std::filesystem::file_size(path, sizeUnknown);
    if (!sizeUnknown) contents.reserve(static_cast<size_t>(size) + chunkSize);
    try {
        while (stream) {
            size_t used = contents.size();
            contents.resize(used + chunkSize);
            stream.read(&contents[used], chunkSize);
            contents.resize(used + static_cast<size_t>(stream.gcount()));
        }
    } catch (const std::ios_base::failure&) {
        throw OpenType::Exception("Error reading file");
    }
    return contents;
}

}  // namespace

bool DataLine::skipText(const char* text) {
    size_t count = std::strlen(text);
    if (atEnd() || length_ - position_ < count || std::memcmp(characters_ + position_, text, count) != 0) return false;
    position_ += count;
    return true;
}

uint32_t DataLine::hexNumber() {
    uint32_t value = 0;
    for (; !atEnd() && isHexDigit(characters_[position_]); ++position_)
        value = value * 16 + hexDigitValue(characters_[position_]);
    return value;
}

std::string_view DataLine::field() {
    if (atEnd()) throw invalidFormat();
    const char* start = characters_ + position_;
    const void* separator = std::memchr(start, ';', length_ - position_);
    if (separator == nullptr) throw invalidFormat();
    const char* stop = static_cast<const char*>(separator);
    position_ += static_cast<size_t>(stop - start) + 1;
    return std::string_view(start, static_cast<size_t>(stop - start));
}

OpenType::Tag DataLine::tag() {
    if (atEnd() || !isTagCharacter(characters_[position_])) throw invalidFormat();
    uint8_t bytes[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && !atEnd() && isTagCharacter(characters_[position_]); ++i, ++position_)
        bytes[i] = static_cast<uint8_t>(characters_[position_]);
    return OpenType::Tag(bytes[0], bytes[1], bytes[2], bytes[3]);
}

void readDataFile(const util::shared_string& fileName, const std::function<void(DataLine&)>& parseLine) {
    OpenType::ErrorContext context("Reading from file \"" + fileName + "\"");
    std::string contents = readContents(fileName);
    size_t position = 0;
    do {
        // An empty first line, an empty file and a last line without a line
        // feed all leave the read with nothing to return.
        size_t lineFeed = contents.find('\n', position);
        if (lineFeed == std::string::npos || lineFeed == position) throw OpenType::Exception("Error reading file");
        if (contents[position] != '#') {
            DataLine line(contents.data() + position, lineFeed - position);
            parseLine(line);
        }
        position = lineFeed + 1;
        while (position < contents.size() && isSkippedWhitespace(contents[position])) ++position;
    } while (position < contents.size());
}
