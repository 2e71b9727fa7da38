/*
 * Prints a font's warnings up to a limit, then one notice that the rest are left out.
 */
#include "tool/console_font.h"

#include "opentype/core/limits.h"
#include "tool/console.h"

ConsoleFont::~ConsoleFont() = default;

void ConsoleFont::warning(const util::counted_ptr<OpenType::Exception>& warning) {
    using OpenType::limits::maxPrintedWarnings;
    if (warnings_ < maxPrintedWarnings) {
        printLine("Warning: " + warning->text());
    } else if (warnings_ == maxPrintedWarnings) {
        printLine("Warning: Font \"" + fileName() + "\": More than " +
                  util::shared_string(static_cast<uint32_t>(maxPrintedWarnings)) + " warnings; the rest are left out.");
    }
    // Counted even when nothing is printed; stopping at the limit would repeat the notice.
    ++warnings_;
}
