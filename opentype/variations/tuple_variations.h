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

}  // namespace OpenType

#endif
