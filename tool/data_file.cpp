#include "tool/data_file.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "opentype/core/exception.h"
#include "opentype/core/limits.h"

namespace {

OpenType::Exception invalidFormat() { return OpenType::Exception("Invalid file format"); }

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

uint32_t hexDigitValue(char c) {
    if (c <= '9') return static_cast<uint32_t>(c - '0');
    return static_cast<uint32_t>((c | 0x20) - 'a' + 10);
}

bool isTagCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool isSkippedWhitespace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Reads the next chunk of the stream onto the end of buffer; false once the
// stream is exhausted.
bool readChunk(std::ifstream& stream, std::string& buffer) {
    constexpr size_t chunkSize = 1 << 16;
    size_t used = buffer.size();
    try {
        buffer.resize(used + chunkSize);
        stream.read(&buffer[used], chunkSize);
    } catch (const std::ios_base::failure&) {
        throw OpenType::Exception("Error reading file");
    }
    buffer.resize(used + static_cast<size_t>(stream.gcount()));
    return static_cast<bool>(stream);
}

// A device or a pipe cannot be sized and may never end, and a regular file
// far beyond any real data file is refused before its lines take memory.
void checkSize(const std::string& path) {
    std::error_code error;
    bool regular = std::filesystem::is_regular_file(path, error);
    std::uintmax_t size = regular ? std::filesystem::file_size(path, error) : 0;
    if (!regular || error || size > OpenType::limits::maxDataFileSize) throw OpenType::Exception("Error reading file");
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

// The file is read chunk by chunk and parsed as its lines complete: a buffer
// of one chunk and a part line, used again and again, costs far less than
// memory for the whole file.
void readDataFile(const util::shared_string& fileName, const std::function<void(DataLine&)>& parseLine) {
    OpenType::ErrorContext context("Reading from file \"" + fileName + "\"");
    std::string path(fileName.begin(), fileName.end());
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open()) throw OpenType::Exception("Error opening file");
    checkSize(path);
    stream.exceptions(std::ios::badbit);
    std::string buffer;
    size_t position = 0;
    bool lineRead = false;
    for (bool more = true;;) {
        for (;;) {
            if (lineRead)
                while (position < buffer.size() && isSkippedWhitespace(buffer[position])) ++position;
            size_t lineFeed = buffer.find('\n', position);
            if (lineFeed == std::string::npos) break;
            // Only the first line can be empty: after a line, line feeds are
            // skipped.
            if (lineFeed == position) throw OpenType::Exception("Error reading file");
            if (buffer[position] != '#') {
                DataLine line(buffer.data() + position, lineFeed - position);
                parseLine(line);
            }
            position = lineFeed + 1;
            lineRead = true;
        }
        if (!more) break;
        buffer.erase(0, position);
        position = 0;
        more = readChunk(stream, buffer);
    }
    // An empty file and a last line without a line feed both leave the read
    // with nothing to return.
    if (!lineRead || position < buffer.size()) throw OpenType::Exception("Error reading file");
}
