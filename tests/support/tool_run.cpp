/*
 * Runs a shell command line through a pipe and returns its exit status with everything it printed.
 */
#include "support/tool_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

namespace testing_support {

ToolRun runCommand(const std::string& command) {
    // Appended as text, the redirections bind to the last command of the line; the empty input
    // keeps that command from waiting for a terminal.
    FILE* pipe = popen((command + " 2>&1 </dev/null").c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

ToolRun runQuilvane(const std::string& directory, const std::string& arguments, const std::string& environment) {
    return runCommand("cd '" + directory + "' && " + environment + " '" QUILVANE_BINARY "' " + arguments);
}

}  // namespace testing_support
