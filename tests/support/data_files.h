#ifndef TESTS_SUPPORT_DATA_FILES_H
#define TESTS_SUPPORT_DATA_FILES_H

#include <string>

#include "opentype/core/exception.h"
#include "support/font_builder.h"

namespace testing_support {

// Writes text as the file name in a fresh temporary directory; returns its path.
inline std::string writeTextFile(const std::string& name, const std::string& text) {
    std::string path = temporaryDirectory() + "/" + name;
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    return path;
}

// The printed text of the OpenType::Exception that read throws, or "" when it
// throws none.
template <class Read>
std::string readingError(Read read) {
    try {
        read();
    } catch (const OpenType::Exception& exception) {
        util::shared_string text = exception.text();
        return std::string(text.begin(), text.end());
    }
    return "";
}

}  // namespace testing_support

#endif
