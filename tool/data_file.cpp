#include "tool/data_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "opentype/core/exception.h"
#include "opentype/core/limits.h"

namespace {

OpenType::Exception invalidFormat() { return OpenType::Exception("Invalid file format"); }

constexpr uint8_t notHexDigit = 16;

// Each character's value as a hexadecimal digit, or notHexDigit: one look-up
// a digit instead of three ranges tested.
constexpr std::array<uint8_t, 256> hexDigitValues = [] {
    std::array<uint8_t, 256> values{};
    for (uint8_t& value : values) value = notHexDigit;
    for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 6; ++i) values['A' + i] = values['a' + i] = static_cast<uint8_t>(10 + i);
    return values;
}();

bool isTagCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// A device or a pipe cannot be sized and may never end, and a regular file
// far beyond any real data file is refused before its lines take memory.
void checkSize(const std::string& path) {
    std::error_code error;
    bool regular = std::filesystem::is_regular_file(path, error);
    std::uintmax_t size = regular ? std::filesystem::file_size(path, error) : 0;
    if (!regular || error || size > OpenType::limits::maxDataFileSize) throw OpenType::Exception("Error reading file");
}

}  // namespace

void data_file_detail::throwInvalidFormat() { throw invalidFormat(); }

void data_file_detail::throwReadError() { throw OpenType::Exception("Error reading file"); }

bool DataLine::skipText(const char* text) {
    // Most lines do not go on with the text: their first character tells.
    if (!nextIs(*text)) return false;
    size_t count = std::strlen(text);
    if (length_ - position_ < count || std::memcmp(characters_ + position_, text, count) != 0) return false;
    position_ += count;
    return true;
}

uint32_t DataLine::hexNumber() {
    uint32_t value = 0;
    for (; !atEnd(); ++position_) {
        uint8_t digit = hexDigitValues[static_cast<uint8_t>(characters_[position_])];
        if (digit == notHexDigit) break;
        value = value * 16 + digit;
    }
    return value;
}

OpenType::Tag DataLine::tag() {
    if (atEnd() || !isTagCharacter(characters_[position_])) throw invalidFormat();
    uint8_t bytes[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && !atEnd() && isTagCharacter(characters_[position_]); ++i, ++position_)
        bytes[i] = static_cast<uint8_t>(characters_[position_]);
    return OpenType::Tag(bytes[0], bytes[1], bytes[2], bytes[3]);
}

DataFile::DataFile(const util::shared_string& fileName)
    : context_("Reading from file \"" + fileName + "\""),
      stream_(std::string(fileName.begin(), fileName.end()), std::ios::binary) {
    if (!stream_.is_open()) throw OpenType::Exception("Error opening file");
    checkSize(std::string(fileName.begin(), fileName.end()));
    stream_.exceptions(std::ios::badbit);
}

bool DataFile::refill() {
    if (more_) {
        more_ = readChunk();
        return true;
    }
    // An empty file and a last line without a line feed both leave the read
    // with nothing to return.
    if (!lineRead_ || position_ < length_) data_file_detail::throwReadError();
    return false;
}

// Keeps the part line at the end of the buffer and reads a chunk after it.
bool DataFile::readChunk() {
    constexpr size_t chunkSize = 1 << 16;
    size_t kept = length_ - position_;
    if (kept + chunkSize > capacity_) {
        size_t capacity = std::max(2 * capacity_, kept + chunkSize);
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (kept != 0) std::memcpy(grown.get(), buffer_.get() + position_, kept);
        buffer_ = std::move(grown);
        capacity_ = capacity;
    } else if (kept != 0) {
        std::memmove(buffer_.get(), buffer_.get() + position_, kept);
    }
    position_ = 0;
    length_ = kept;
    try {
        stream_.read(buffer_.get() + length_, chunkSize);
    } catch (const std::ios_base::failure&) {
        throw OpenType::Exception("Error reading file");
    }
    length_ += static_cast<size_t>(stream_.gcount());
    return static_cast<bool>(stream_);
}
