#include "tool/console.h"

#include <iostream>

void printLine(const util::shared_string& line) { std::cout << line << '\n'; }

void flushLines() { std::cout.flush(); }
