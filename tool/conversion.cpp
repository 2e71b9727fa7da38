#include "tool/conversion.h"

#include "opentype/file/font_file.h"
#include "tool/console.h"

namespace {

// Until the composite pipeline is in place the tool copies the font through
// the table container, which validates and rewrites it.
class ConsoleFontFile : public OpenType::FontFile {
public:
    void warning(const util::counted_ptr<OpenType::Exception>& warning) override {
        printLine("Warning: " + warning->text());
    }
};

}  // namespace

void convertFont(const util::shared_string& inputPath, const util::shared_string& outputPath) {
    ConsoleFontFile font;
    font.read(inputPath);
    printLine("Making legacy composite characters... (not available yet: the font is copied unchanged)");
    font.write(outputPath);
}
