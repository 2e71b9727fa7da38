#ifndef TOOL_CONSOLE_H
#define TOOL_CONSOLE_H

#include "util/shared_string.h"

// Every line the tool prints goes through here: standard output, one line per
// message, flushed at once so that lines keep their order with any crash.
void printLine(const util::shared_string& line);

#endif
