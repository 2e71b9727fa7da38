#ifndef OPENTYPE_FONT_LEGACY_KERNING_H
#define OPENTYPE_FONT_LEGACY_KERNING_H

#include <cstdint>
#include <vector>

#include "opentype/core/tag.h"
#include "opentype/gpos/kerning_pairs.h"
#include "opentype/layout/composite_stand_ins.h"
#include "opentype/tables/kern_table.h"

namespace OpenType {

class Font;

// Which pairs a 'kern' table too small for all of them keeps first, by glyph
// (added composites included): the later tier of a pair's two glyphs counts.
// Unmapped glyphs are in no pair at all: software that reads the table draws
// only what the character map reaches.
struct KerningTiers {
    static constexpr uint8_t unmapped = 0;
    std::vector<uint8_t> ofGlyph;
};

// The kerning the 'kern' feature of GPOS gives, in the default language
// system of each of the scripts (the lookups of all of them, each once), as
// a layout engine applies it to two glyphs alone: the advance change of the
// first glyph, summed over the lookups. A composite kerns on its left side as
// the first glyph of its sequence that each lookup sees, on its right side as
// the last one. Only pairs of mapped glyphs; none with a zero value; in no
// particular order.
std::vector<KerningPair> gposKerning(Font& font, const std::vector<Tag>& scripts,
                                     const std::vector<CompositeStandIns>& composites, const KerningTiers& tiers);

// The pairs a format 0 subtable can hold, the rest dropped with one warning:
// by tier, then by the size of the value, then in pair order. In pair order.
KernTable::Pairs fittingPairs(Font& font, const std::vector<KerningPair>& pairs, const KerningTiers& tiers);

// A font with GPOS kerning and no 'kern' table gets one: one horizontal
// format 0 subtable of gposKerning's pairs that fit.
void buildKernTable(Font& font, const std::vector<Tag>& scripts, const std::vector<CompositeStandIns>& composites,
                    const KerningTiers& tiers);

// The format 0 subtables of the font's 'kern' table, if any, take pairs for
// the composites: on the left side those of each composite's left stand-in,
// on the right side those of its right one. A subtable that would outgrow its
// 16-bit fields stays as it is, with a warning.
void extendKernTable(Font& font, const std::vector<CompositeStandIns>& composites);

}  // namespace OpenType

#endif
