#include "tool/console_font.h"

#include <algorithm>

#include "opentype/core/limits.h"
#include "tool/console.h"

ConsoleFont::~ConsoleFont() = default;

// A failure asked for again hands out the same warnings again (pieces are
// only ever added to a warning): their lines are made once.
const util::shared_string& ConsoleFont::lineOf(const util::counted_ptr<OpenType::Exception>& warning) {
    auto known = std::find_if(recentLines_.begin(), recentLines_.end(), [&warning](const RecentLine& recent) {
        return recent.warning == warning && recent.pieces == warning->messages().size();
    });
    if (known != recentLines_.end()) return known->line;
    if (recentLines_.size() == recentLineCount) recentLines_.erase(recentLines_.begin());
    recentLines_.push_back({warning, warning->messages().size(), "Warning: " + warning->text()});
    return recentLines_.back().line;
}

void ConsoleFont::warning(const util::counted_ptr<OpenType::Exception>& warning) {
    using OpenType::limits::maxPrintedWarnings;
    if (warnings_ < maxPrintedWarnings) {
        printLine(lineOf(warning));
    } else if (warnings_ == maxPrintedWarnings) {
        printLine("Warning: Font \"" + fileName() + "\": More than " +
                  util::shared_string(static_cast<uint32_t>(maxPrintedWarnings)) + " warnings; the rest are left out.");
    }
    ++warnings_;
}
