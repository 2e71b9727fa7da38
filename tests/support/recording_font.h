#ifndef TESTS_SUPPORT_RECORDING_FONT_H
#define TESTS_SUPPORT_RECORDING_FONT_H

#include <string>
#include <vector>

#include "opentype/font/font.h"

namespace testing_support {

// A font that keeps the full text of every warning, so a test can check
// which warnings were sent and in what order.
class RecordingFont : public OpenType::Font {
public:
    explicit RecordingFont(OpenType::LayoutMode layoutMode = OpenType::LayoutMode::classic)
        : OpenType::Font(layoutMode) {}

    void warning(const util::counted_ptr<OpenType::Exception>& warning) override {
        util::shared_string text = warning->text();
        warnings.emplace_back(text.begin(), text.end());
    }

    std::vector<std::string> warnings;
};

}  // namespace testing_support

#endif
