#include "tool/data_file.h"

#include <array>
#include <cstdint>
#include <cstring>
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

OpenType::Exception readError() { return OpenType::Exception("Error reading file"); }

}  // namespace

void data_file_detail::throwInvalidFormat() { throw invalidFormat(); }

void data_file_detail::throwReadError() { throw readError(); }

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

namespace {

// A device or a pipe cannot be sized and may never end, and a regular file
// far beyond any real data file is refused before it is mapped.
util::counted_ptr<const util::MappedFile> mapped(const util::shared_string& fileName) {
    auto file =
        util::make_counted<util::MappedFile>(std::string(fileName.begin(), fileName.end()),
                                             OpenType::limits::maxDataFileSize, util::MappedFile::Reading::whole);
    if (file->outcome() == util::MappedFile::Outcome::cannotOpen) throw OpenType::Exception("Error opening file");
    if (file->outcome() != util::MappedFile::Outcome::mapped) throw readError();
    return file;
}

}  // namespace

DataFile::DataFile(const util::shared_string& fileName)
    : context_("Reading from file \"" + fileName + "\""),
      file_(mapped(fileName)),
      lines_(file_->text(), file_->size()) {}
