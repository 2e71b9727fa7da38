#include "opentype/font/legacy_kerning.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <tuple>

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

    // How many composites stand in for glyphs.
    size_t count() const noexcept { return composites_.size(); }

    bool operator==(const StandInIndex& other) const {
        return start_ == other.start_ && composites_ == other.composites_;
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

int16_t clamped(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

uint32_t sizeOf(const KerningPair& pair) { return static_cast<uint32_t>(std::abs(int32_t(pair.advance))); }

// A function object rather than a function, so that sorting inlines it.
struct InPairOrder {
    bool operator()(const KerningPair& a, const KerningPair& b) const {
        return std::tie(a.first, a.second) < std::tie(b.first, b.second);
    }
};

uint8_t tierOf(const KerningTiers& tiers, GlyphId glyph) {
    return glyph < tiers.ofGlyph.size() ? tiers.ofGlyph[glyph] : KerningTiers::unmapped;
}

bool mapped(const KerningTiers& tiers, GlyphId glyph) { return tierOf(tiers, glyph) != KerningTiers::unmapped; }

// Glyphs of the font as read that the lookups look at: the mapped ones and
// those of the composites' sequences.
GlyphSet glyphsLookedAt(Font& font, const std::vector<CompositeStandIns>& composites, const KerningTiers& tiers) {
    GlyphSet among(font.numGlyphs(), false);
    for (size_t glyph = 0; glyph < among.size() && glyph < tiers.ofGlyph.size(); ++glyph)
        among[glyph] = tiers.ofGlyph[glyph] != KerningTiers::unmapped;
    for (const CompositeStandIns& composite : composites)
        for (GlyphId glyph : composite.shaped())
            if (glyph < among.size()) among[glyph] = true;
    for (const CompositeStandIns& composite : composites)
        if (composite.composite() < among.size()) among[composite.composite()] = false;
    return among;
}

// The glyphs looked at that a lookup of this flag does not skip.
GlyphSet glyphsSeen(LayoutFont& font, const LookupFlag& flag, const GlyphSet& among) {
    GlyphSet seen(among.size(), false);
    for (GlyphId glyph = 0; glyph < among.size(); ++glyph)
        seen[glyph] = among[glyph] && !lookupSkips(font, glyph, flag);
    return seen;
}

// Each glyph looked at (of among) with the composites standing in for it,
// the mapped ones, in tier order; other glyphs are in no pair found.
KerningPairs::Side sideOf(const StandInIndex& standIns, const KerningTiers& tiers, const GlyphSet& among) {
    size_t glyphCount = among.size();
    // Sized for the most entries there can be, then cut to those made.
    KerningPairs::Side side{std::vector<uint32_t>(glyphCount + 1), std::vector<GlyphId>(glyphCount + standIns.count()),
                            std::vector<uint8_t>(glyphCount + standIns.count())};
    uint32_t made = 0;
    auto put = [&side, &made](GlyphId glyph, uint8_t tier) {
        side.glyphs[made] = glyph;
        side.tiers[made++] = tier;
    };
    std::vector<std::pair<uint8_t, GlyphId>> entries;
    for (size_t index = 0; index < glyphCount; ++index) {
        auto glyph = static_cast<GlyphId>(index);
        side.start[index] = made;
        if (!among[index]) continue;
        StandInIndex::Range composites = standIns.standingFor(glyph);
        if (composites.size() == 0) {
            if (mapped(tiers, glyph)) put(glyph, tierOf(tiers, glyph));
            continue;
        }
        entries.clear();
        if (mapped(tiers, glyph)) entries.emplace_back(tierOf(tiers, glyph), glyph);
        for (GlyphId composite : composites)
            if (mapped(tiers, composite)) entries.emplace_back(tierOf(tiers, composite), composite);
        std::sort(entries.begin(), entries.end());
        for (const auto& [tier, entry] : entries) put(entry, tier);
    }
    side.start[glyphCount] = made;
    side.glyphs.resize(made);
    side.tiers.resize(made);
    return side;
}

// A pair and its value in one number, which sorts in pair order.
uint64_t packed(const KerningPair& pair) {
    return uint64_t(pair.first) << 32 | uint64_t(pair.second) << 16 | static_cast<uint16_t>(pair.advance);
}

GlyphId firstOf(uint64_t pair) { return static_cast<GlyphId>(pair >> 32); }
GlyphId secondOf(uint64_t pair) { return static_cast<GlyphId>(pair >> 16); }
int16_t advanceOf(uint64_t pair) { return static_cast<int16_t>(pair & 0xFFFF); }

// Copies packed pairs sorted by one of their glyphs, all below glyphCount,
// keeping the order of pairs alike in it: a counting sort.
template <class GlyphOf>
void stableSortBy(const uint64_t* pairs, size_t count, uint64_t* sorted, size_t glyphCount, GlyphOf glyphOf) {
    std::vector<uint32_t> start(glyphCount + 1, 0);
    for (size_t i = 0; i < count; ++i) ++start[glyphOf(pairs[i]) + 1];
    for (size_t glyph = 1; glyph <= glyphCount; ++glyph) start[glyph] += start[glyph - 1];
    for (size_t i = 0; i < count; ++i) sorted[start[glyphOf(pairs[i])]++] = pairs[i];
}

// The pairs packed and put in pair order (pairs alike in the order given):
// two counting sorts cost a fraction of a comparison sort. The scratch
// space is left unfilled, as every entry is written.
std::vector<uint64_t> inPairOrder(const std::vector<KerningPair>& unsorted) {
    std::vector<uint64_t> pairs;
    pairs.reserve(unsorted.size());
    GlyphId largest = 0;
    for (const KerningPair& pair : unsorted) {
        pairs.push_back(packed(pair));
        largest = std::max(largest, std::max(pair.first, pair.second));
    }
    std::unique_ptr<uint64_t[]> scratch(new uint64_t[pairs.size()]);
    stableSortBy(pairs.data(), pairs.size(), scratch.get(), size_t(largest) + 1, secondOf);
    stableSortBy(scratch.get(), pairs.size(), pairs.data(), size_t(largest) + 1, firstOf);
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
        for (; run != pairs.end() && *run >> 16 == key; ++run) sum += advanceOf(*run);
        if (clamped(sum) != 0) sums.push_back({firstOf(*(run - 1)), secondOf(*(run - 1)), clamped(sum)});
    }
    return sums;
}

// The pairs one lookup gives, and the composites that stand in for their
// glyphs as the lookup sees them.
struct LookupKerning {
    std::vector<KerningPair> found;
    StandInIndex asFirst;
    StandInIndex asSecond;

    bool standsInAlike(const LookupKerning& other) const {
        return asFirst == other.asFirst && asSecond == other.asSecond;
    }
};

// The pairs of the lookups summed. Where the composites stand in alike in
// every lookup, the pairs found are summed and hold the composites' pairs;
// otherwise every pair is made and summed on its own.
KerningPairs summedOverLookups(std::vector<LookupKerning>& lookups, const KerningTiers& tiers, const GlyphSet& among) {
    const LookupKerning& front = lookups.front();
    auto alike = [&](const LookupKerning& lookup) { return lookup.standsInAlike(front); };
    std::vector<KerningPair> pairs;
    if (std::all_of(lookups.begin(), lookups.end(), alike)) {
        // A lookup gives each pair once, with a value other than zero: the
        // pairs of a single one need no summing.
        if (lookups.size() == 1) {
            pairs = std::move(lookups.front().found);
        } else {
            for (const LookupKerning& lookup : lookups)
                pairs.insert(pairs.end(), lookup.found.begin(), lookup.found.end());
            pairs = summed(pairs);
        }
        return KerningPairs(std::move(pairs), sideOf(front.asFirst, tiers, among),
                            sideOf(front.asSecond, tiers, among));
    }
    for (const LookupKerning& lookup : lookups) {
        for (const KerningPair& pair : lookup.found) {
            withComposites(pair.first, pair.second, lookup.asFirst, lookup.asSecond,
                           [&](GlyphId first, GlyphId second) {
                               if (mapped(tiers, first) && mapped(tiers, second))
                                   pairs.push_back({first, second, pair.advance});
                           });
        }
    }
    return KerningPairs(summed(pairs), tiers);
}

// How many entries each glyph of the side has in tiers up to the one given.
std::vector<uint32_t> entriesUpTo(const KerningPairs::Side& side, unsigned upTo) {
    std::vector<uint32_t> counts(side.start.size() - 1, 0);
    for (size_t glyph = 0; glyph < counts.size(); ++glyph) {
        uint32_t end = side.start[glyph];
        while (end < side.start[glyph + 1] && side.tiers[end] <= upTo) ++end;
        counts[glyph] = end - side.start[glyph];
    }
    return counts;
}

}  // namespace

KerningPairs::KerningPairs(std::vector<KerningPair> found, Side first, Side second)
    : found_(std::move(found)), first_(std::move(first)), second_(std::move(second)) {
    for (const KerningPair& pair : found_)
        size_ += uint64_t(first_.start[pair.first + 1] - first_.start[pair.first]) *
                 (second_.start[pair.second + 1] - second_.start[pair.second]);
}

KerningPairs::KerningPairs(std::vector<KerningPair> pairs, const KerningTiers& tiers) {
    GlyphId largest = 0;
    for (const KerningPair& pair : pairs) largest = std::max({largest, pair.first, pair.second});
    StandInIndex none({}, size_t(largest) + 1, [](const CompositeStandIns&) { return std::optional<GlyphId>(); });
    Side alone = sideOf(none, tiers, GlyphSet(size_t(largest) + 1, true));
    *this = KerningPairs(std::move(pairs), alone, alone);
}

// Counted, not sorted, and each pair found counted at once: only the pairs
// kept and the others of the smallest value kept in the boundary tier are
// made. Of those, when not all of them fit, the first in pair order are
// selected.
std::vector<KerningPair> KerningPairs::fitting(uint64_t room) const {
    std::vector<KerningPair> kept;
    kept.reserve(std::min(size_, room));
    auto keep = [&](const KerningPair& found) {
        return [&](GlyphId first, GlyphId second, uint8_t) { kept.push_back({first, second, found.advance}); };
    };
    if (size_ <= room) {
        for (const KerningPair& found : found_) forEachPairOf(found, UINT8_MAX, keep(found));
        return kept;
    }
    // The boundary: the first tier whose pairs, with those of the tiers
    // before, outgrow the room. A pair found holds as many pairs up to a
    // tier as the product of its glyphs' entries up to it.
    std::vector<bool> held(size_t(UINT8_MAX) + 1, false);
    for (const Side* side : {&first_, &second_})
        for (uint8_t tier : side->tiers) held[tier] = true;
    std::vector<uint32_t> firstsBefore(first_.start.size() - 1, 0), secondsBefore(second_.start.size() - 1, 0);
    std::vector<uint32_t> firsts, seconds;
    uint64_t before = 0;
    unsigned last = 1;
    for (;; ++last) {
        if (!held[last]) continue;
        firsts = entriesUpTo(first_, last);
        seconds = entriesUpTo(second_, last);
        uint64_t upTo = 0;
        for (const KerningPair& found : found_) upTo += uint64_t(firsts[found.first]) * seconds[found.second];
        if (upTo > room) break;
        before = upTo;
        firstsBefore.swap(firsts);
        secondsBefore.swap(seconds);
    }
    room -= before;
    // Of the boundary tier, the sizes from the largest down until the room
    // is taken.
    uint32_t largest = 0;
    for (const KerningPair& found : found_) largest = std::max(largest, sizeOf(found));
    std::vector<uint64_t> bySize(size_t(largest) + 1, 0);
    for (const KerningPair& found : found_)
        bySize[sizeOf(found)] += uint64_t(firsts[found.first]) * seconds[found.second] -
                                 uint64_t(firstsBefore[found.first]) * secondsBefore[found.second];
    uint32_t smallest = largest;
    for (; room >= bySize[smallest]; --smallest) room -= bySize[smallest];
    auto boundary = static_cast<uint8_t>(last);
    std::vector<KerningPair> ties;
    ties.reserve(bySize[smallest]);
    for (const KerningPair& found : found_) {
        uint32_t size = sizeOf(found);
        if (size < smallest) {
            forEachPairOf(found, static_cast<uint8_t>(boundary - 1), keep(found));
            continue;
        }
        forEachPairOf(found, boundary, [&](GlyphId first, GlyphId second, uint8_t tier) {
            (tier < boundary || size > smallest ? kept : ties).push_back({first, second, found.advance});
        });
    }
    auto fill = ties.begin() + static_cast<std::ptrdiff_t>(room);
    std::nth_element(ties.begin(), fill, ties.end(), InPairOrder());
    kept.insert(kept.end(), ties.begin(), fill);
    return kept;
}

KerningPairs gposKerning(Font& font, const std::vector<Tag>& scripts, const std::vector<CompositeStandIns>& composites,
                         const KerningTiers& tiers) {
    util::counted_ptr<GPOSTable> gpos = font.gpos(false);
    if (!gpos) return {};
    GlyphSet among = glyphsLookedAt(font, composites, tiers);
    uint64_t steps = limits::maxKerningPairSteps;
    std::vector<LookupKerning> lookups;
    bool complete = true;
    for (uint16_t index : kerningLookups(*gpos, scripts)) {
        const Lookup& lookup = *gpos->lookupList().lookups()[index];
        if (!positionsPairs(lookup)) continue;
        LookupFlag flag = lookup.iteratorFlag();
        GlyphSet seen = glyphsSeen(font, flag, among);
        auto sees = [&](GlyphId glyph) {
            return glyph < among.size() && among[glyph] ? seen[glyph] != 0 : !lookupSkips(font, glyph, flag);
        };
        LookupKerning kerning{{},
                              StandInIndex(composites, among.size(), [&](const auto& c) { return c.lastSeen(sees); }),
                              StandInIndex(composites, among.size(), [&](const auto& c) { return c.firstSeen(sees); })};
        // Each pair found takes a step at once for each of the composites'
        // pairs it holds.
        complete = collectKerningPairs(lookup, seen, steps,
                                       [&](const KerningPair& pair) {
                                           size_t made = pairsWithComposites(pair.first, pair.second, kerning.asFirst,
                                                                             kerning.asSecond);
                                           if (steps < made) {
                                               // The walk stops at once.
                                               steps = 0;
                                               complete = false;
                                               return;
                                           }
                                           steps -= made;
                                           kerning.found.push_back(pair);
                                       }) &&
                   complete;
        if (!complete) break;
        if (!kerning.found.empty()) lookups.push_back(std::move(kerning));
    }
    if (!complete) {
        FontErrorContext fontContext(font);
        font.warn("GPOS names more than " + util::decimal(static_cast<uint32_t>(limits::maxKerningPairSteps)) +
                  " kerning pairs: no 'kern' table is built from it");
        return {};
    }
    if (lookups.empty()) return {};
    return summedOverLookups(lookups, tiers, among);
}

KernTable::Pairs fittingPairs(Font& font, const KerningPairs& pairs) {
    std::vector<KerningPair> fitting = pairs.fitting(KernTable::maxPairs);
    if (pairs.size() > KernTable::maxPairs) {
        FontErrorContext fontContext(font);
        font.warn(util::decimal(static_cast<uint32_t>(pairs.size() - KernTable::maxPairs)) + " of the " +
                  util::decimal(static_cast<uint32_t>(pairs.size())) +
                  " kerning pairs do not fit in the 'kern' table and are left out");
    }
    KernTable::Pairs inOrder;
    inOrder.reserve(fitting.size());
    for (uint64_t pair : inPairOrder(fitting))
        inOrder.emplace_back(KernTable::Pair(firstOf(pair), secondOf(pair)), advanceOf(pair));
    return inOrder;
}

void buildKernTable(Font& font, const std::vector<Tag>& scripts, const std::vector<CompositeStandIns>& composites,
                    const KerningTiers& tiers) {
    if (font.find(Tag("kern"), false)) return;
    KerningPairs pairs = gposKerning(font, scripts, composites, tiers);
    if (pairs.empty()) return;
    auto table = util::make_counted<KernTable>(&font);
    table->addPairs(table->addSubtable(KernTable::horizontal), fittingPairs(font, pairs));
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
