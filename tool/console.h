#ifndef TOOL_CONSOLE_H
#define TOOL_CONSOLE_H

#include "util/shared_string.h"

// Every line the tool prints goes through here: standard output, one line per
// message. Lines are buffered, not flushed one by one (a font with a warning
// per glyph prints thousands); the tool flushes them when it ends, whether it
// succeeds or fails.
void printLine(const util::shared_string& line);
void flushLines();

// A closed standard output keeps its descriptor on /dev/null, so that no file
// the run opens takes it and receives the lines. Called before anything is
// opened.
void holdConsole();

// Flushes standard output; whether every line printed reached it.
bool consoleWritten();

#endif
