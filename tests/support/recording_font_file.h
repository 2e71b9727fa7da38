#ifndef TESTS_SUPPORT_RECORDING_FONT_FILE_H
#define TESTS_SUPPORT_RECORDING_FONT_FILE_H

#include <string>
#include <vector>

#include "opentype/file/font_file.h"

namespace testing_support {

inline std::string text(const util::shared_string& string) { return std::string(string.begin(), string.end()); }

// A container that keeps the printed text of every warning it is sent.
class RecordingFontFile : public OpenType::FontFile {
public:
    void warning(const util::counted_ptr<OpenType::Exception>& warning) override {
        warnings.push_back(text(warning->text()));
    }

    std::vector<std::string> warnings;
};

}  // namespace testing_support

#endif
