#include "opentype/gpos/kerning_pairs.h"

#include "opentype/gpos/pair_positioning.h"
#include "opentype/layout/lookup.h"

namespace OpenType {

namespace {

constexpr uint16_t pairPositioning = 2;

// The walk of one lookup: the pairs of each first glyph, subtable by
// subtable, each second glyph taken by the first subtable that applies.
class PairWalk {
public:
    PairWalk(const Lookup& lookup, LayoutFont& font, const std::vector<bool>& among, uint64_t& steps,
             const KerningSink& sink)
        : lookup_(lookup),
          among_(among),
          steps_(steps),
          sink_(sink),
          seenGlyph_(among.size(), false),
          takenBy_(among.size(), 0) {
        LookupFlag flag = lookup.iteratorFlag();
        for (GlyphId glyph = 0; glyph < among.size(); ++glyph)
            if (among[glyph] && !lookupSkips(font, glyph, flag)) seen_.push_back(glyph);
        for (GlyphId glyph : seen_) seenGlyph_[glyph] = true;
    }

    bool run() {
        for (const SubtablePtr& subtable : lookup_.subtables()) {
            kinds_.push_back({dynamic_cast<const PairPositioningFormat1*>(subtable.get()),
                              dynamic_cast<const PairPositioningFormat2*>(subtable.get())});
            classify(kinds_.back().byClass);
        }
        for (GlyphId first : seen_)
            if (!walkFirst(first)) return false;
        return true;
    }

private:
    // The second glyphs of each class of a class-based subtable.
    struct ClassGlyphs {
        const PairPositioningFormat2* subtable;
        std::vector<std::vector<GlyphId>> byClass;
    };

    // A subtable as the format it is, found once rather than for each first
    // glyph.
    struct SubtableKind {
        const PairPositioningFormat1* byGlyph;
        const PairPositioningFormat2* byClass;
    };

    void classify(const PairPositioningFormat2* byClass) {
        if (byClass == nullptr) return;
        ClassGlyphs glyphs{byClass, std::vector<std::vector<GlyphId>>(byClass->class2Count())};
        for (GlyphId glyph : seen_) glyphs.byClass[byClass->classDef2().classOf(glyph)].push_back(glyph);
        classGlyphs_.push_back(std::move(glyphs));
    }

    // Whether the steps lasted.
    bool walkFirst(GlyphId first) {
        auto classGlyphs = classGlyphs_.begin();
        for (const SubtableKind& kind : kinds_) {
            if (const PairPositioningFormat1* byGlyph = kind.byGlyph) {
                if (!walkGlyphPairs(first, *byGlyph)) return false;
            } else if (const PairPositioningFormat2* byClass = kind.byClass) {
                // Once the first glyph is covered, the subtable applies to
                // every second glyph: later subtables never see it.
                const ClassGlyphs& glyphs = *classGlyphs++;
                if (byClass->leadingCoverage()->find(first)) return walkClassPairs(first, *byClass, glyphs);
            }
        }
        return true;
    }

    bool walkGlyphPairs(GlyphId first, const PairPositioningFormat1& subtable) {
        const PairPositioningFormat1::PairSet* pairSet = subtable.pairSet(first);
        if (pairSet == nullptr) return true;
        for (const PairPositioningFormat1::PairValueRecord& record : *pairSet) {
            if (!step()) return false;
            GlyphId second = record.secondGlyph;
            if (second >= among_.size() || !seenGlyph_[second] || takenBy_[second] == uint32_t(first) + 1) continue;
            takenBy_[second] = uint32_t(first) + 1;
            add(first, second, record.value.value1.xAdvance());
        }
        return true;
    }

    bool walkClassPairs(GlyphId first, const PairPositioningFormat2& subtable, const ClassGlyphs& glyphs) {
        uint16_t class1 = subtable.classDef1().classOf(first);
        for (uint16_t class2 = 0; class2 < subtable.class2Count(); ++class2) {
            if (!step()) return false;
            int16_t advance = subtable.record(class1, class2).value1.xAdvance();
            if (advance == 0) continue;
            for (GlyphId second : glyphs.byClass[class2]) {
                if (!step()) return false;
                if (takenBy_[second] != uint32_t(first) + 1) add(first, second, advance);
            }
        }
        return true;
    }

    void add(GlyphId first, GlyphId second, int16_t advance) {
        if (advance != 0) sink_({first, second, advance});
    }

    bool step() {
        if (steps_ == 0) return false;
        --steps_;
        return true;
    }

    const Lookup& lookup_;
    const std::vector<bool>& among_;
    uint64_t& steps_;
    const KerningSink& sink_;
    // The glyphs of among that the lookup sees, in glyph order.
    std::vector<GlyphId> seen_;
    std::vector<bool> seenGlyph_;
    // One more than the first glyph whose pair with this second glyph a
    // subtable has taken.
    std::vector<uint32_t> takenBy_;
    std::vector<SubtableKind> kinds_;
    std::vector<ClassGlyphs> classGlyphs_;
};

}  // namespace

bool collectKerningPairs(const Lookup& lookup, LayoutFont& font, const std::vector<bool>& among, uint64_t& steps,
                         const KerningSink& add) {
    if (lookup.type() != pairPositioning) return true;
    return PairWalk(lookup, font, among, steps, add).run();
}

}  // namespace OpenType
