#include <malloc.h>

#include "tool/conversion.h"
#include "tool/entry_point.h"

// Sanitizer builds release everything, so that their leak checks see the
// whole run.
#ifdef QUILVANE_RELEASE_AT_EXIT
constexpr Conversion conversion = convertFont;
#else
constexpr Conversion conversion = convertFontLeavingMemory;
#endif

// Blocks of 256 KB and more (whole tables, the blocks that keep the glyphs
// encoded) are mapped on their own and go back to the system when released.
// Left to itself, the allocator raises this threshold past every mapped block
// it frees, after which released glyph blocks stay in the heap while the new
// 'glyf' is written: a font of 65,000 glyphs would hold 3 MB more at its peak.
constexpr int mappedBlockSize = 1 << 18;

int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, mappedBlockSize);
    return runTool(argc, argv, conversion);
}
