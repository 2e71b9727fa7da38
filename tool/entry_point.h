#ifndef TOOL_ENTRY_POINT_H
#define TOOL_ENTRY_POINT_H

#include "opentype/layout/layout_mode.h"
#include "tool/conversion.h"
#include "util/shared_string.h"

using Conversion = void (*)(const util::shared_string& inputPath, const util::shared_string& outputPath,
                            OpenType::LayoutMode layoutMode, const ConversionSwitches& switches);

// Runs the tool on its command line (argv[0] is the program) with the layout
// mode that QUILVANE_LAYOUT names and the switches of QUILVANE_LAYOUT_TABLES
// and QUILVANE_KERN_TABLE, and returns the exit status: 0 on success,
// -1 after the usage line or an "Error: " line. A line that did not reach
// standard output makes the status -1 as well. The conversion is a parameter
// so that its failures can be tested.
int runTool(int argc, const char* const* argv, Conversion convert);

#endif
