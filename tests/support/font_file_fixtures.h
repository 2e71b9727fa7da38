#ifndef TESTS_SUPPORT_FONT_FILE_FIXTURES_H
#define TESTS_SUPPORT_FONT_FILE_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

#include "opentype/core/exception.h"
#include "opentype/core/tag.h"
#include "opentype/file/font_file.h"
#include "support/bytes.h"
#include "support/font_builder.h"
#include "support/recording_font_file.h"

// What the tests of reading and writing font files share.

namespace testing_support {

inline OpenType::Tag tagOf(const std::string& name) {
    return OpenType::Tag(static_cast<uint8_t>(name[0]), static_cast<uint8_t>(name[1]), static_cast<uint8_t>(name[2]),
                         static_cast<uint8_t>(name[3]));
}

// A table record of a directory: tag, offset, length.
struct DirectoryRecord {
    const char* tag;
    uint32_t offset;
    uint32_t length;
};

// A file of these bytes in a fresh temporary directory.
inline std::string fileWith(const std::vector<uint8_t>& bytes) {
    std::string path = temporaryDirectory() + "/font.ttf";
    writeFile(path, bytes);
    return path;
}

// The printed text of the exception the action throws, or "no error".
template <class Action>
std::string errorText(Action action) {
    try {
        action();
    } catch (const OpenType::Exception& exception) {
        return text(exception.text());
    }
    return "no error";
}

inline OpenType::TablePtr rawTable(OpenType::FontFile& font, const std::string& tag, const Bytes& bytes) {
    return util::make_counted<OpenType::RawTable>(&font, tagOf(tag), bytes.block());
}

// The bytes font writes as a file.
inline std::vector<uint8_t> written(OpenType::FontFile& font) {
    std::string path = temporaryDirectory() + "/out.ttf";
    font.write(path.c_str());
    return readFile(path);
}

// Bytes that differ from table to table and do not end on a multiple of 4.
inline Bytes filler(uint8_t seed, size_t length) {
    Bytes bytes;
    for (size_t i = 0; i < length; ++i) bytes.u8(static_cast<uint8_t>(seed + i));
    return bytes;
}

}  // namespace testing_support

#endif
