#ifndef TOOL_ENTRY_POINT_H
#define TOOL_ENTRY_POINT_H

#include "tool/run_options.h"
#include "util/shared_string.h"

using Conversion = void (*)(const util::shared_string& inputPath, const util::shared_string& outputPath,
                            const RunOptions& options);

// Runs the tool on its command line (argv[0] is the program) with the options
// that the environment's switches name and returns the exit status: 0 on success,
// -1 after the usage line or an "Error: " line. A line that did not reach
// standard output makes the status -1 as well. The conversion is a parameter
// so that its failures can be tested.
int runTool(int argc, const char* const* argv, Conversion convert);

#endif
