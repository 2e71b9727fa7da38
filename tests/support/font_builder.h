#ifndef TESTS_SUPPORT_FONT_BUILDER_H
#define TESTS_SUPPORT_FONT_BUILDER_H

#include <map>
#include <string>

#include "support/bytes.h"

namespace testing_support {

// Lays out an sfnt file from tables given as bytes: directory in tag order,
// data in the same order, each table padded to 4 bytes. Checksums are left 0
// since the reader never checks them.
class FontBuilder {
public:
    FontBuilder& table(const std::string& tag, const Bytes& bytes) {
        tables_[tag] = bytes;
        return *this;
    }
    FontBuilder& without(const std::string& tag) {
        tables_.erase(tag);
        return *this;
    }

    Bytes build(uint32_t sfntVersion = 0x00010000) const;
    // Writes the file into a fresh temporary directory and returns its path.
    std::string write(const std::string& name = "font.ttf", uint32_t sfntVersion = 0x00010000) const;

private:
    std::map<std::string, Bytes> tables_;
};

// A fresh empty directory below the system's temporary directory.
std::string temporaryDirectory();
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);

}  // namespace testing_support

#endif
