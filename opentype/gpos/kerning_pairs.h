#ifndef OPENTYPE_GPOS_KERNING_PAIRS_H
#define OPENTYPE_GPOS_KERNING_PAIRS_H

#include <cstdint>
#include <functional>
#include <vector>

#include "opentype/core/types.h"

namespace OpenType {

class Lookup;

// A change of the first glyph's advance when the second follows it.
struct KerningPair {
    GlyphId first;
    GlyphId second;
    int16_t advance;
};

// Whether each glyph, indexed by glyph, is in a set: a byte each rather than
// a bit, as it is looked up for every pair.
using GlyphSet = std::vector<uint8_t>;

// Takes each pair as it is found.
using KerningSink = std::function<void(const KerningPair&)>;

// Whether the lookup positions pairs, so that collectKerningPairs finds
// some in it.
bool positionsPairs(const Lookup& lookup);

// Hands add the pairs of glyphs in `seen` (indexed by glyph: the glyphs
// looked at that the lookup flag does not skip) that a pair positioning
// lookup kerns, as a layout engine applies it to the two glyphs alone: the
// first subtable that applies to a pair is the only one, and only the first
// glyph's advance change counts (zero changes left out). Each pair looked at
// takes a step from steps; returns false, the pairs incomplete, when they run
// out.
bool collectKerningPairs(const Lookup& lookup, const GlyphSet& seen, uint64_t& steps, const KerningSink& add);

}  // namespace OpenType

#endif
