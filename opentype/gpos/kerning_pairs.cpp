#include "opentype/gpos/kerning_pairs.h"

#include <optional>
#include <utility>

#include "opentype/gpos/pair_positioning.h"
#include "opentype/layout/lookup.h"

namespace OpenType {

namespace {

constexpr uint16_t pairPositioning = 2;

// The walk of one lookup: the pairs of each first glyph, subtable by
// subtable, each second glyph taken by the first subtable that applies.
class PairWalk {
public:
    PairWalk(const Lookup& lookup, const GlyphSet& seen, uint64_t& steps, const KerningSink& sink)
        : lookup_(lookup), seenGlyph_(seen), steps_(steps), sink_(sink), takenBy_(seen.size(), 0) {
        for (GlyphId glyph = 0; glyph < seen.size(); ++glyph)
            if (seen[glyph]) seen_.push_back(glyph);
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
    // The advances of one first class other than zero, by second class, and
    // the steps its pairs take: one for each second class and one for each
    // glyph of those with an advance.
    struct ClassRow {
        std::vector<std::pair<uint16_t, int16_t>> advances;
        uint64_t steps = 0;
    };

    // The second glyphs of each class of a class-based subtable, and the rows
    // of its first classes once worked out: first glyphs share them.
    struct ClassGlyphs {
        std::vector<std::vector<GlyphId>> byClass;
        std::vector<std::optional<ClassRow>> rows;
    };

    // A subtable as the format it is, found once rather than for each first
    // glyph.
    struct SubtableKind {
        const PairPositioningFormat1* byGlyph;
        const PairPositioningFormat2* byClass;
    };

    // The classes are read off the class definition's list rather than
    // looked up glyph by glyph.
    void classify(const PairPositioningFormat2* byClass) {
        if (byClass == nullptr) return;
        std::vector<uint16_t> classOf(seenGlyph_.size(), 0);
        for (const auto& [glyph, glyphClass] : byClass->classDef2().glyphClasses())
            if (glyph < classOf.size()) classOf[glyph] = glyphClass;
        ClassGlyphs glyphs{std::vector<std::vector<GlyphId>>(byClass->class2Count()),
                           std::vector<std::optional<ClassRow>>(byClass->classDef1().classCount())};
        for (GlyphId glyph : seen_) glyphs.byClass[classOf[glyph]].push_back(glyph);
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
                ClassGlyphs& glyphs = *classGlyphs++;
                if (byClass->leadingCoverage()->find(first)) return walkClassPairs(first, *byClass, glyphs);
            }
        }
        return true;
    }

    bool walkGlyphPairs(GlyphId first, const PairPositioningFormat1& subtable) {
        const PairPositioningFormat1::PairSet* pairSet = subtable.pairSet(first);
        if (pairSet == nullptr) return true;
        if (!take(pairSet->size())) return false;
        for (const PairPositioningFormat1::PairValueRecord& record : *pairSet) {
            GlyphId second = record.secondGlyph;
            if (second >= seenGlyph_.size() || !seenGlyph_[second] || takenBy_[second] == uint32_t(first) + 1) continue;
            takenBy_[second] = uint32_t(first) + 1;
            add(first, second, record.value.value1.xAdvance());
        }
        return true;
    }

    bool walkClassPairs(GlyphId first, const PairPositioningFormat2& subtable, ClassGlyphs& glyphs) {
        const ClassRow& row = rowOf(subtable.classDef1().classOf(first), subtable, glyphs);
        if (!take(row.steps)) return false;
        for (const auto& [class2, advance] : row.advances)
            for (GlyphId second : glyphs.byClass[class2])
                if (takenBy_[second] != uint32_t(first) + 1) add(first, second, advance);
        return true;
    }

    const ClassRow& rowOf(uint16_t class1, const PairPositioningFormat2& subtable, ClassGlyphs& glyphs) {
        std::optional<ClassRow>& row = glyphs.rows[class1];
        if (row) return *row;
        row.emplace();
        for (uint16_t class2 = 0; class2 < subtable.class2Count(); ++class2) {
            ++row->steps;
            int16_t advance = subtable.record(class1, class2).value1.xAdvance();
            if (advance == 0) continue;
            row->advances.emplace_back(class2, advance);
            row->steps += glyphs.byClass[class2].size();
        }
        return *row;
    }

    void add(GlyphId first, GlyphId second, int16_t advance) {
        if (advance != 0) sink_({first, second, advance});
    }

    // Steps are taken a pair set or a class row at once: the walk fails all
    // the same when they run out, wherever that is.
    bool take(uint64_t count) {
        if (steps_ < count) {
            steps_ = 0;
            return false;
        }
        steps_ -= count;
        return true;
    }

    const Lookup& lookup_;
    const GlyphSet& seenGlyph_;
    uint64_t& steps_;
    const KerningSink& sink_;
    // The glyphs the lookup sees, in glyph order.
    std::vector<GlyphId> seen_;
    // One more than the first glyph whose pair with this second glyph a
    // subtable has taken.
    std::vector<uint32_t> takenBy_;
    std::vector<SubtableKind> kinds_;
    std::vector<ClassGlyphs> classGlyphs_;
};

}  // namespace

bool positionsPairs(const Lookup& lookup) { return lookup.type() == pairPositioning; }

bool collectKerningPairs(const Lookup& lookup, const GlyphSet& seen, uint64_t& steps, const KerningSink& add) {
    if (!positionsPairs(lookup)) return true;
    return PairWalk(lookup, seen, steps, add).run();
}

}  // namespace OpenType
