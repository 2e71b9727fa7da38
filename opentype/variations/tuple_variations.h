#ifndef OPENTYPE_VARIATIONS_TUPLE_VARIATIONS_H
#define OPENTYPE_VARIATIONS_TUPLE_VARIATIONS_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/variations/variation_deltas.h"

namespace OpenType {

// The glyph variation data ('gvar') of a glyph whose points (for a composite
// one per component, then the four phantom points) move as points says: one
// tuple variation per region in which any point moves, each with the deltas
// of every point. No bytes when no point moves.
BlockPtr encodeGlyphVariations(const std::vector<VariationVector>& points, const RegionList& regions);

// One tuple variation of a glyph: its region and the deltas of the points it
// names, from point first on; the others are to be inferred (simple glyphs)
// or stay (the rest).
struct TupleVariation {
    uint32_t region = 0;
    uint32_t first = 0;
    std::vector<int32_t> x;
    std::vector<int32_t> y;
    std::vector<bool> named;
};

// Decodes the glyph variation data in data (its whole block) of a glyph of
// pointCount points, phantom points included, for a font of sharedTuples'
// axis count, keeping the points from first on; the regions join regions.
std::vector<TupleVariation> decodeGlyphVariations(DataPointer data, uint32_t pointCount,
                                                  const std::vector<std::vector<int16_t>>& sharedTuples,
                                                  uint16_t axisCount, RegionList& regions, uint32_t first = 0);

}  // namespace OpenType

#endif
