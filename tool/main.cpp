#include "tool/conversion.h"
#include "tool/entry_point.h"

// Sanitizer builds release everything, so that their leak checks see the
// whole run.
#ifdef QUILVANE_RELEASE_AT_EXIT
constexpr Conversion conversion = convertFont;
#else
constexpr Conversion conversion = convertFontLeavingMemory;
#endif

int main(int argc, char** argv) { return runTool(argc, argv, conversion); }
