#ifndef TESTS_SUPPORT_TOOL_RUN_H
#define TESTS_SUPPORT_TOOL_RUN_H

#include <string>

namespace testing_support {

struct ToolRun {
    int status;          // exit status, or -1 when the process did not exit normally
    std::string output;  // standard output and standard error together
};

// Runs a shell command, its standard error folded into the output.
ToolRun runCommand(const std::string& command);

// Runs the built quilvane in directory with the given (shell-quoted) arguments
// and environment assignments ("QUILVANE_LAYOUT=full"). Standard error is
// folded into the output, so a stray diagnostic shows up in a comparison.
ToolRun runQuilvane(const std::string& directory, const std::string& arguments, const std::string& environment = "");

}  // namespace testing_support

#endif
