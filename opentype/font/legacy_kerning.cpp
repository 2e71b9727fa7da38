#include "opentype/font/legacy_kerning.h"

#include <algorithm>
#include <cstdlib>

#include "opentype/core/limits.h"
#include "opentype/font/font.h"
#include "opentype/gpos/gpos_table.h"
#include "opentype/gpos/kerning_pairs.h"

namespace OpenType {

namespace {

const Tag kernFeature("kern");

// The composites each glyph stands in for on one side of a pair.
class StandInIndex {
public:
    template <class StandIn>
    StandInIndex(const std::vector<CompositeStandIns>& composites, size_t glyphCount, StandIn standIn)
        : composites_(glyphCount) {
        for (const CompositeStandIns& composite : composites) {
            std::optional<GlyphId> glyph = standIn(composite);
            if (glyph && *glyph < glyphCount) composites_[*glyph].push_back(composite.composite());
        }
    }

    const std::vector<GlyphId>& standingFor(GlyphId glyph) const {
        static const std::vector<GlyphId> none;
        return glyph < composites_.size() ? composites_[glyph] : none;
    }

private:
    std::vector<std::vector<GlyphId>> composites_;
};

// Calls add for the pair and for each pair that composites standing in for
// either glyph make of it.
template <class Add>
void withComposites(GlyphId first, GlyphId second, const StandInIndex& asFirst, const StandInIndex& asSecond, Add add) {
    const std::vector<GlyphId>& firsts = asFirst.standingFor(first);
    const std::vector<GlyphId>& seconds = asSecond.standingFor(second);
    add(first, second);
    for (GlyphId composite : seconds) add(first, composite);
    for (GlyphId left : firsts) {
        add(left, second);
        for (GlyphId right : seconds) add(left, right);
    }
}

// The script's default language system, with HarfBuzz's fallback for a
// script the font does not list.
const LangSys* defaultLanguageSystem(const ScriptList& scripts, const Tag& script) {
    for (const Tag& tag : {script, Tag("DFLT"), Tag("dflt")}) {
        if (const Script* found = scripts.script(tag)) return found->defaultLangSys().get();
    }
    return nullptr;
}

// The lookups of the 'kern' features of those language systems, increasing.
std::vector<uint16_t> kerningLookups(const LayoutTable& table, const std::vector<Tag>& scripts) {
    std::vector<uint16_t> lookups;
    const std::vector<FeaturePtr>& features = table.featureList().features();
    for (const Tag& script : scripts) {
        const LangSys* langSys = defaultLanguageSystem(table.scriptList(), script);
        if (langSys == nullptr) continue;
        for (uint16_t index : langSys->featureIndices()) {
            if (index >= features.size() || features[index]->tag() != kernFeature) continue;
            const std::vector<uint16_t>& indices = features[index]->lookupIndices();
            lookups.insert(lookups.end(), indices.begin(), indices.end());
        }
    }
    std::sort(lookups.begin(), lookups.end());
    lookups.erase(std::unique(lookups.begin(), lookups.end()), lookups.end());
    size_t count = table.lookupList().lookups().size();
    lookups.erase(std::lower_bound(lookups.begin(), lookups.end(), count), lookups.end());
    return lookups;
}

uint32_t pairKey(GlyphId first, GlyphId second) { return uint32_t(first) << 16 | second; }

int16_t clamped(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

// Glyphs of the font as read that the lookups look at: the mapped ones and
// those of the composites' sequences.
std::vector<bool> glyphsLookedAt(Font& font, const std::vector<CompositeStandIns>& composites,
                                 const KerningTiers& tiers) {
    std::vector<bool> among(font.numGlyphs(), false);
    for (size_t glyph = 0; glyph < among.size() && glyph < tiers.ofGlyph.size(); ++glyph)
        among[glyph] = tiers.ofGlyph[glyph] != KerningTiers::unmapped;
    for (const CompositeStandIns& composite : composites)
        for (GlyphId glyph : composite.shaped())
            if (glyph < among.size()) among[glyph] = true;
    for (const CompositeStandIns& composite : composites)
        if (composite.composite() < among.size()) among[composite.composite()] = false;
    return among;
}

uint8_t tierOf(const KerningTiers& tiers, GlyphId glyph) {
    return glyph < tiers.ofGlyph.size() ? tiers.ofGlyph[glyph] : KerningTiers::unmapped;
}

// The pairs in pair order, each once with the sum of its values; zero sums
// left out. Grouped by first glyph in one counting pass, each group sorted on
// its own: far cheaper than sorting them all.
std::vector<KerningPair> summed(const std::vector<KerningPair>& pairs, size_t glyphCount) {
    std::vector<uint32_t> groupEnd(glyphCount + 1, 0);
    for (const KerningPair& pair : pairs) ++groupEnd[pair.first + 1];
    for (size_t glyph = 1; glyph <= glyphCount; ++glyph) groupEnd[glyph] += groupEnd[glyph - 1];
    std::vector<uint32_t> next(groupEnd.begin(), groupEnd.end() - 1);
    std::vector<KerningPair> grouped(pairs.size());
    for (const KerningPair& pair : pairs) grouped[next[pair.first]++] = pair;
    std::vector<KerningPair> sums;
    auto bySecond = [](const KerningPair& a, const KerningPair& b) { return a.second < b.second; };
    for (size_t glyph = 0; glyph < glyphCount; ++glyph) {
        auto end = grouped.begin() + groupEnd[glyph + 1];
        auto run = grouped.begin() + groupEnd[glyph];
        std::sort(run, end, bySecond);
        while (run != end) {
            int32_t sum = 0;
            auto following = run;
            for (; following != end && following->second == run->second; ++following) sum += following->advance;
            if (clamped(sum) != 0) sums.push_back({run->first, run->second, clamped(sum)});
            run = following;
        }
    }
    return sums;
}

}  // namespace

std::vector<KerningPair> gposKerning(Font& font, const std::vector<Tag>& scripts,
                                     const std::vector<CompositeStandIns>& composites, const KerningTiers& tiers) {
    util::counted_ptr<GPOSTable> gpos = font.gpos(false);
    if (!gpos) return {};
    std::vector<bool> among = glyphsLookedAt(font, composites, tiers);
    uint64_t steps = limits::maxKerningPairSteps;
    // Every lookup's pairs, then summed pair by pair.
    std::vector<KerningPair> all;
    bool complete = true;
    for (uint16_t index : kerningLookups(*gpos, scripts)) {
        const Lookup& lookup = *gpos->lookupList().lookups()[index];
        std::vector<KerningPair> pairs;
        complete = collectKerningPairs(lookup, font, among, steps, pairs);
        LookupFlag flag = lookup.iteratorFlag();
        StandInIndex asFirst(composites, among.size(), [&](const auto& c) { return c.lastSeen(font, flag); });
        StandInIndex asSecond(composites, among.size(), [&](const auto& c) { return c.firstSeen(font, flag); });
        for (const KerningPair& pair : pairs) {
            withComposites(pair.first, pair.second, asFirst, asSecond, [&](GlyphId first, GlyphId second) {
                if (steps == 0) complete = false;
                if (!complete) return;
                --steps;
                if (tierOf(tiers, first) != KerningTiers::unmapped && tierOf(tiers, second) != KerningTiers::unmapped)
                    all.push_back({first, second, pair.advance});
            });
        }
        if (!complete) break;
    }
    if (!complete) {
        FontErrorContext fontContext(font);
        font.warn("GPOS names more than " + util::decimal(static_cast<uint32_t>(limits::maxKerningPairSteps)) +
                  " kerning pairs: no 'kern' table is built from it");
        return {};
    }
    return summed(all, font.numGlyphs());
}

KernTable::Pairs fittingPairs(Font& font, const std::vector<KerningPair>& pairs, const KerningTiers& tiers) {
    // Ranked by tier, then by size, then in pair order: one number each.
    std::vector<uint64_t> ranked;
    ranked.reserve(pairs.size());
    for (const KerningPair& pair : pairs) {
        uint64_t tier = std::max(tierOf(tiers, pair.first), tierOf(tiers, pair.second));
        auto smallness = static_cast<uint64_t>(0x8000 - std::abs(int32_t(pair.advance)));
        ranked.push_back(tier << 48 | smallness << 32 | pairKey(pair.first, pair.second));
    }
    if (pairs.size() > KernTable::maxPairs) {
        std::nth_element(ranked.begin(), ranked.begin() + KernTable::maxPairs, ranked.end());
        ranked.resize(KernTable::maxPairs);
        FontErrorContext fontContext(font);
        font.warn(util::decimal(static_cast<uint32_t>(pairs.size() - KernTable::maxPairs)) + " of the " +
                  util::decimal(static_cast<uint32_t>(pairs.size())) +
                  " kerning pairs do not fit in the 'kern' table and are left out");
    }
    std::vector<uint32_t> keys;
    keys.reserve(ranked.size());
    for (uint64_t rank : ranked) keys.push_back(static_cast<uint32_t>(rank));
    std::sort(keys.begin(), keys.end());
    KernTable::Pairs fitting;
    auto pair = pairs.begin();
    for (uint32_t key : keys) {
        while (pairKey(pair->first, pair->second) != key) ++pair;
        fitting.emplace_hint(fitting.end(), KernTable::Pair(pair->first, pair->second), pair->advance);
    }
    return fitting;
}

void buildKernTable(Font& font, const std::vector<Tag>& scripts, const std::vector<CompositeStandIns>& composites,
                    const KerningTiers& tiers) {
    if (font.find(Tag("kern"), false)) return;
    std::vector<KerningPair> pairs = gposKerning(font, scripts, composites, tiers);
    if (pairs.empty()) return;
    auto table = util::make_counted<KernTable>(&font);
    table->addPairs(table->addSubtable(KernTable::horizontal), fittingPairs(font, pairs, tiers));
    font.add(table, true);
}

void extendKernTable(Font& font, const std::vector<CompositeStandIns>& composites) {
    util::counted_ptr<KernTable> table = font.kern(false);
    if (!table || composites.empty()) return;
    size_t glyphCount = font.numGlyphs();
    StandInIndex asFirst(composites, glyphCount, [&](const CompositeStandIns& c) { return c.right(font); });
    StandInIndex asSecond(composites, glyphCount, [&](const CompositeStandIns& c) { return c.left(font); });
    for (size_t index = 0; index < table->subtables().size(); ++index) {
        const KernTable::Subtable& subtable = table->subtables()[index];
        if (subtable.format() != 0) continue;
        KernTable::Pairs added;
        for (const auto& [pair, value] : subtable.pairs) {
            withComposites(pair.first, pair.second, asFirst, asSecond,
                           [&, value = value](GlyphId first, GlyphId second) {
                               if (KernTable::Pair(first, second) != pair)
                                   added.emplace(KernTable::Pair(first, second), value);
                           });
        }
        if (!added.empty()) table->addPairs(index, std::move(added));
    }
}

}  // namespace OpenType
