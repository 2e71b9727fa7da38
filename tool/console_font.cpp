#include "tool/console_font.h"

#include "tool/console.h"

ConsoleFont::~ConsoleFont() = default;

void ConsoleFont::warning(const util::counted_ptr<OpenType::Exception>& warning) {
    printLine("Warning: " + warning->text());
}
