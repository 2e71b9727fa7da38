#ifndef TOOL_CONSOLE_FONT_H
#define TOOL_CONSOLE_FONT_H

#include <cstddef>
#include <vector>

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
    struct RecentLine {
        util::counted_ptr<OpenType::Exception> warning;
        size_t pieces;
        util::shared_string line;
    };
    // Enough for a failure of a few warnings that is handed out again.
    static constexpr size_t recentLineCount = 8;

    const util::shared_string& lineOf(const util::counted_ptr<OpenType::Exception>& warning);

    uint64_t warnings_ = 0;
    std::vector<RecentLine> recentLines_;
};

#endif
