#ifndef TOOL_ENTRY_POINT_H
#define TOOL_ENTRY_POINT_H

// Runs the tool on its command line (argv[0] is the program) and returns the
// exit status: 0 on success, -1 after the usage line or an "Error: " line.
int runTool(int argc, const char* const* argv);

#endif
