#include "tool/data_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A device or a pipe cannot be sized and may never end, and a regular file
// far beyond any real data file is refused before it is mapped.
size_t checkedSize(int descriptor) {
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<uint64_t>(status.st_size) > OpenType::limits::maxDataFileSize)
        throw readError();
    return static_cast<size_t>(status.st_size);
}

// Closes the descriptor on every way out: the mapping outlives it.
class FileDescriptor {
public:
    explicit FileDescriptor(const std::string& path) : descriptor_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileDescriptor() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return descriptor_; }

private:
    int descriptor_;
};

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

MappedFile::MappedFile(const std::string& path) {
    FileDescriptor file(path);
    if (file.get() < 0) throw OpenType::Exception("Error opening file");
    size_t size = checkedSize(file.get());
    // An empty file has nothing to map.
    if (size == 0) return;
    // Every line is scanned right away: the pages are mapped in one call
    // rather than one fault at a time.
    void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.get(), 0);
    if (mapping == MAP_FAILED) throw readError();
    data_ = static_cast<const char*>(mapping);
    size_ = size;
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) munmap(const_cast<char*>(data_), size_);
}

DataFile::DataFile(const util::shared_string& fileName)
    : context_("Reading from file \"" + fileName + "\""),
      file_(util::make_counted<MappedFile>(std::string(fileName.begin(), fileName.end()))),
      lines_(file_->data(), file_->size()) {}
