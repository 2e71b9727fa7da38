#ifndef TOOL_CONSOLE_FONT_H
#define TOOL_CONSOLE_FONT_H

#include "opentype/font/font.h"

// The tool's font object: prints every warning as a "Warning: " line and
// goes on.
class ConsoleFont : public OpenType::Font {
public:
    explicit ConsoleFont(OpenType::LayoutMode layoutMode) : OpenType::Font(layoutMode) {}
    ~ConsoleFont() override;
    void warning(const util::counted_ptr<OpenType::Exception>& warning) override;
};

#endif
