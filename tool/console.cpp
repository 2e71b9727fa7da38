#include "tool/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>

namespace {

bool consoleClosed = false;

}  // namespace

// A line that fails leaves the stream failed, and a failed stream writes
// nothing more, so its state at the end tells whether every line got out.
void printLine(const util::shared_string& line) { std::cout << line << '\n'; }

void flushLines() { std::cout.flush(); }

void holdConsole() {
    if (::fcntl(STDOUT_FILENO, F_GETFD) != -1) return;
    consoleClosed = true;
    int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || null == STDOUT_FILENO) return;
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
}

bool consoleWritten() {
    flushLines();
    return !consoleClosed && !std::cout.fail();
}
