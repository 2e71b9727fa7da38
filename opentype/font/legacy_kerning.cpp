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

// The composites each glyph stands in for on one side of a pair, grouped by
// glyph in one list.
class StandInIndex {
public:
    struct Range {
        const GlyphId* first;
        const GlyphId* last;
        const GlyphId* begin() const { return first; }
        const GlyphId* end() const { return last; }
        size_t size() const { return static_cast<size_t>(last - first); }
    };

    template <class StandIn>
    StandInIndex(const std::vector<CompositeStandIns>& composites, size_t glyphCount, StandIn standIn)
        : start_(glyphCount + 1, 0) {
        std::vector<std::optional<GlyphId>> standIns;
        standIns.reserve(composites.size());
        for (const CompositeStandIns& composite : composites) {
            std::optional<GlyphId> glyph = standIn(composite);
            if (glyph && *glyph >= glyphCount) glyph.reset();
            standIns.push_back(glyph);
            if (glyph) ++start_[*glyph + 1];
        }
        for (size_t glyph = 1; glyph <= glyphCount; ++glyph) start_[glyph] += start_[glyph - 1];
        composites_.resize(start_.back());
        std::vector<uint32_t> next(start_.begin(), start_.end() - 1);
        for (size_t i = 0; i < composites.size(); ++i)
            if (standIns[i]) composites_[next[*standIns[i]]++] = composites[i].composite();
    }

    Range standingFor(GlyphId glyph) const {
        if (size_t(glyph) + 1 >= start_.size()) return {nullptr, nullptr};
        return {composites_.data() + start_[glyph], composites_.data() + start_[glyph + 1]};
    }

private:
    std::vector<uint32_t> start_;
    std::vector<GlyphId> composites_;
};

// How many pairs withComposites makes of the pair.
size_t pairsWithComposites(GlyphId first, GlyphId second, const StandInIndex& asFirst, const StandInIndex& asSecond) {
    return (asFirst.standingFor(first).size() + 1) * (asSecond.standingFor(second).size() + 1);
}

// Calls add for the pair and for each pair that composites standing in for
// either glyph make of it.
template <class Add>
void withComposites(GlyphId first, GlyphId second, const StandInIndex& asFirst, const StandInIndex& asSecond, Add add) {
    StandInIndex::Range firsts = asFirst.standingFor(first);
    StandInIndex::Range seconds = asSecond.standingFor(second);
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

// The tier of every glyph id, those past the font's unmapped: looked up for
// each pair without a bounds check.
std::vector<uint8_t> tierOfEveryGlyph(const KerningTiers& tiers) {
    std::vector<uint8_t> ofGlyph(size_t(UINT16_MAX) + 1, KerningTiers::unmapped);
    std::copy_n(tiers.ofGlyph.begin(), std::min(tiers.ofGlyph.size(), ofGlyph.size()), ofGlyph.begin());
    return ofGlyph;
}

// A pair and its value in one number, which sorts in pair order.
uint64_t packed(GlyphId first, GlyphId second, int16_t advance) {
    return uint64_t(pairKey(first, second)) << 16 | static_cast<uint16_t>(advance);
}

// Sorts packed pairs by one of their glyphs, keeping the order of pairs
// alike in it: a counting sort, as glyphs are below glyphCount.
template <class GlyphOf>
void stableSortBy(std::vector<uint64_t>& pairs, std::vector<uint64_t>& scratch, size_t glyphCount, GlyphOf glyphOf) {
    std::vector<uint32_t> start(glyphCount + 1, 0);
    for (uint64_t pair : pairs) ++start[glyphOf(pair) + 1];
    for (size_t glyph = 1; glyph <= glyphCount; ++glyph) start[glyph] += start[glyph - 1];
    scratch.resize(pairs.size());
    for (uint64_t pair : pairs) scratch[start[glyphOf(pair)]++] = pair;
    pairs.swap(scratch);
}

// The pairs packed, in pair order (pairs alike in the order given): two
// counting sorts cost a fraction of a comparison sort.
std::vector<uint64_t> inPairOrder(const std::vector<KerningPair>& unsorted) {
    std::vector<uint64_t> pairs, scratch;
    pairs.reserve(unsorted.size());
    GlyphId largest = 0;
    for (const KerningPair& pair : unsorted) {
        pairs.push_back(packed(pair.first, pair.second, pair.advance));
        largest = std::max({largest, pair.first, pair.second});
    }
    size_t glyphCount = size_t(largest) + 1;
    stableSortBy(pairs, scratch, glyphCount, [](uint64_t pair) { return (pair >> 16) & 0xFFFF; });
    stableSortBy(pairs, scratch, glyphCount, [](uint64_t pair) { return pair >> 32; });
    return pairs;
}

// The pairs in pair order, each once with the sum of its values; zero sums
// left out.
std::vector<KerningPair> summed(const std::vector<KerningPair>& unsummed) {
    std::vector<uint64_t> pairs = inPairOrder(unsummed);
    std::vector<KerningPair> sums;
    sums.reserve(pairs.size());
    for (auto run = pairs.begin(); run != pairs.end();) {
        uint64_t key = *run >> 16;
        int32_t sum = 0;
        for (; run != pairs.end() && *run >> 16 == key; ++run) sum += static_cast<int16_t>(*run & 0xFFFF);
        if (clamped(sum) != 0)
            sums.push_back({static_cast<GlyphId>(key >> 16), static_cast<GlyphId>(key & 0xFFFF), clamped(sum)});
    }
    return sums;
}

}  // namespace

std::vector<KerningPair> gposKerning(Font& font, const std::vector<Tag>& scripts,
                                     const std::vector<CompositeStandIns>& composites, const KerningTiers& tiers) {
    util::counted_ptr<GPOSTable> gpos = font.gpos(false);
    if (!gpos) return {};
    std::vector<bool> among = glyphsLookedAt(font, composites, tiers);
    std::vector<uint8_t> tierOf = tierOfEveryGlyph(tiers);
    uint64_t steps = limits::maxKerningPairSteps;
    // Every lookup's pairs, then summed pair by pair.
    std::vector<KerningPair> all;
    bool complete = true;
    unsigned lookupsWithPairs = 0;
    for (uint16_t index : kerningLookups(*gpos, scripts)) {
        size_t before = all.size();
        const Lookup& lookup = *gpos->lookupList().lookups()[index];
        LookupFlag flag = lookup.iteratorFlag();
        StandInIndex asFirst(composites, among.size(), [&](const auto& c) { return c.lastSeen(font, flag); });
        StandInIndex asSecond(composites, among.size(), [&](const auto& c) { return c.firstSeen(font, flag); });
        // Each pair goes in at once with the composites' pairs it makes, a
        // step for each of them taken before.
        complete =
            collectKerningPairs(
                lookup, font, among, steps,
                [&](const KerningPair& pair) {
                    size_t made = pairsWithComposites(pair.first, pair.second, asFirst, asSecond);
                    if (steps < made) {
                        // The walk stops at once.
                        steps = 0;
                        complete = false;
                        return;
                    }
                    steps -= made;
                    withComposites(pair.first, pair.second, asFirst, asSecond, [&](GlyphId first, GlyphId second) {
                        if (tierOf[first] != KerningTiers::unmapped && tierOf[second] != KerningTiers::unmapped)
                            all.push_back({first, second, pair.advance});
                    });
                }) &&
            complete;
        if (!complete) break;
        if (all.size() > before) ++lookupsWithPairs;
    }
    if (!complete) {
        FontErrorContext fontContext(font);
        font.warn("GPOS names more than " + util::decimal(static_cast<uint32_t>(limits::maxKerningPairSteps)) +
                  " kerning pairs: no 'kern' table is built from it");
        return {};
    }
    // A lookup gives each pair once, with a value other than zero: the pairs
    // of a single one need no summing.
    if (lookupsWithPairs > 1) return summed(all);
    return all;
}

namespace {

uint32_t sizeOf(const KerningPair& pair) { return static_cast<uint32_t>(std::abs(int32_t(pair.advance))); }

// A function object rather than a function, so that sorting inlines it.
struct InPairOrder {
    bool operator()(const KerningPair& a, const KerningPair& b) const {
        return pairKey(a.first, a.second) < pairKey(b.first, b.second);
    }
};

// The pairs that fit: all of the tiers before the one where the room runs
// out, of that tier the larger values first (pair order among values alike),
// none after it. Counted, not sorted: of the pairs of the smallest value
// kept, when not all of them fit, those first in pair order are selected.
std::vector<KerningPair> keptPairs(const std::vector<KerningPair>& pairs, const KerningTiers& tiers) {
    std::vector<uint8_t> tierOf = tierOfEveryGlyph(tiers);
    auto tierOfPair = [&](const KerningPair& pair) { return std::max(tierOf[pair.first], tierOf[pair.second]); };
    // Counted first, so that no tier's pairs are copied as it grows.
    std::vector<uint32_t> countInTier(256, 0);
    for (const KerningPair& pair : pairs) ++countInTier[tierOfPair(pair)];
    std::vector<std::vector<KerningPair>> inTier(256);
    for (unsigned tier = 0; tier < inTier.size(); ++tier) inTier[tier].reserve(countInTier[tier]);
    for (const KerningPair& pair : pairs) inTier[tierOfPair(pair)].push_back(pair);
    std::vector<KerningPair> kept;
    kept.reserve(KernTable::maxPairs);
    uint32_t room = KernTable::maxPairs;
    unsigned boundary = 0;
    for (; room >= inTier[boundary].size(); ++boundary) {
        room -= static_cast<uint32_t>(inTier[boundary].size());
        kept.insert(kept.end(), inTier[boundary].begin(), inTier[boundary].end());
    }
    // Of the boundary tier, the sizes from the largest down until the room
    // is taken.
    const std::vector<KerningPair>& last = inTier[boundary];
    std::vector<uint32_t> bySize(0x8001, 0);
    for (const KerningPair& pair : last) ++bySize[sizeOf(pair)];
    uint32_t smallest = 0x8000;
    for (; room >= bySize[smallest]; --smallest) room -= bySize[smallest];
    std::vector<KerningPair> ties;
    ties.reserve(bySize[smallest]);
    for (const KerningPair& pair : last) {
        uint32_t size = sizeOf(pair);
        if (size > smallest) kept.push_back(pair);
        if (size == smallest) ties.push_back(pair);
    }
    std::nth_element(ties.begin(), ties.begin() + room, ties.end(), InPairOrder());
    kept.insert(kept.end(), ties.begin(), ties.begin() + room);
    return kept;
}

}  // namespace

KernTable::Pairs fittingPairs(Font& font, const std::vector<KerningPair>& pairs, const KerningTiers& tiers) {
    std::vector<KerningPair> kept;
    if (pairs.size() > KernTable::maxPairs) {
        kept = keptPairs(pairs, tiers);
        FontErrorContext fontContext(font);
        font.warn(util::decimal(static_cast<uint32_t>(pairs.size() - KernTable::maxPairs)) + " of the " +
                  util::decimal(static_cast<uint32_t>(pairs.size())) +
                  " kerning pairs do not fit in the 'kern' table and are left out");
    }
    const std::vector<KerningPair>& fits = pairs.size() > KernTable::maxPairs ? kept : pairs;
    KernTable::Pairs fitting;
    fitting.reserve(fits.size());
    for (uint64_t pair : inPairOrder(fits))
        fitting.emplace_back(KernTable::Pair(pair >> 32, (pair >> 16) & 0xFFFF), static_cast<int16_t>(pair & 0xFFFF));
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
        // Not a structured binding: clang 14 does not capture one.
        for (const auto& entry : subtable.pairs) {
            withComposites(entry.first.first, entry.first.second, asFirst, asSecond,
                           [&](GlyphId first, GlyphId second) {
                               if (KernTable::Pair(first, second) != entry.first)
                                   added.emplace_back(KernTable::Pair(first, second), entry.second);
                           });
        }
        if (!added.empty()) table->addPairs(index, std::move(added));
    }
}

}  // namespace OpenType
