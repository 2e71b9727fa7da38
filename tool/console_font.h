#ifndef TOOL_CONSOLE_FONT_H
#define TOOL_CONSOLE_FONT_H

#include "opentype/font/font.h"

// The tool's font object: prints each warning as a "Warning: " line and goes
// on.
class ConsoleFont : public OpenType::Font {
public:
    explicit ConsoleFont(OpenType::LayoutMode layoutMode) : OpenType::Font(layoutMode) {}
    ~ConsoleFont() override;
    // Prints the warning, up to the limit on printed warnings.
    void warning(const util::counted_ptr<OpenType::Exception>& warning) override;

private:
    uint64_t warnings_ = 0;
};

#endif
