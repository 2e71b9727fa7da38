#ifndef TOOL_CONVERSION_H
#define TOOL_CONVERSION_H

#include "util/shared_string.h"

// Reads the input font and the data files, makes the legacy composite
// characters and writes the output font. Errors leave as OpenType::Exception.
void convertFont(const util::shared_string& inputPath, const util::shared_string& outputPath);

#endif
