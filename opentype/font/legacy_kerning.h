#ifndef OPENTYPE_FONT_LEGACY_KERNING_H
#define OPENTYPE_FONT_LEGACY_KERNING_H

#include <algorithm>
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

// Kerning pairs held as GPOS gives them: each pair found stands for the
// pairs that the glyphs on its first side make with those on its second
// side, all with its value. The side of a glyph is the glyph itself and the
// composites that stand in for it there, of them only the mapped ones.
class KerningPairs {
public:
    // The glyphs on one side of each glyph's pairs, in tier order, so that
    // those up to a tier come first.
    struct Side {
        // Where each glyph's entries start, one more than the glyphs.
        std::vector<uint32_t> start;
        std::vector<GlyphId> glyphs;
        std::vector<uint8_t> tiers;
    };

    KerningPairs() = default;
    // Pairs found on glyphs below the sides' glyph count.
    KerningPairs(std::vector<KerningPair> found, Side first, Side second);
    // Each pair standing for itself alone, left out unless both its glyphs
    // are mapped.
    KerningPairs(std::vector<KerningPair> pairs, const KerningTiers& tiers);

    // How many pairs they hold in all.
    uint64_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    // Calls visit(first, second, advance) for every pair held.
    template <class Visit>
    void forEachPair(Visit visit) const {
        for (const KerningPair& pair : found_)
            forEachPairOf(pair, UINT8_MAX,
                          [&](GlyphId first, GlyphId second, uint8_t) { visit(first, second, pair.advance); });
    }

    // All pairs when they fit in room; otherwise those of the tiers before
    // the one where the room runs out and of that tier the larger values
    // first, pair order deciding among values alike. In no particular order.
    std::vector<KerningPair> fitting(uint64_t room) const;

private:
    // Calls visit(first, second, tier) for each pair that found holds of
    // glyphs both in tiers up to the one given; tier is the later of the two.
    template <class Visit>
    void forEachPairOf(const KerningPair& found, uint8_t upTo, Visit visit) const {
        for (uint32_t i = first_.start[found.first]; i < first_.start[found.first + 1]; ++i) {
            if (first_.tiers[i] > upTo) break;
            for (uint32_t j = second_.start[found.second]; j < second_.start[found.second + 1]; ++j) {
                if (second_.tiers[j] > upTo) break;
                visit(first_.glyphs[i], second_.glyphs[j], std::max(first_.tiers[i], second_.tiers[j]));
            }
        }
    }

    std::vector<KerningPair> found_;
    Side first_;
    Side second_;
    uint64_t size_ = 0;
};

// The kerning the 'kern' feature of GPOS gives, in the default language
// system of each of the scripts (the lookups of all of them, each once), as
// a layout engine applies it to two glyphs alone: the advance change of the
// first glyph, summed over the lookups. A composite kerns on its left side as
// the first glyph of its sequence that each lookup sees, on its right side as
// the last one. Only pairs of mapped glyphs; none with a zero value.
KerningPairs gposKerning(Font& font, const std::vector<Tag>& scripts, const std::vector<CompositeStandIns>& composites,
                         const KerningTiers& tiers);

// The pairs a format 0 subtable can hold, the rest dropped with one warning:
// by tier, then by the size of the value, then in pair order. In pair order.
KernTable::Pairs fittingPairs(Font& font, const KerningPairs& pairs);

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
