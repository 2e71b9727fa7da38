#ifndef TOOL_CONSOLE_H
#define TOOL_CONSOLE_H

#include "util/shared_string.h"

// Every line the tool prints goes through here: standard output, one line per
// message. Lines are buffered, not flushed one by one (a font with a warning
// per glyph prints thousands); the tool flushes them when it ends, whether it
// succeeds or fails.
void printLine(const util::shared_string& line);
void flushLines();

#endif
