#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "opentype/glyf/glyph.h"
#include "opentype/glyf/segment.h"
#include "opentype/gpos/gpos_table.h"
#include "opentype/gsub/gsub_table.h"
#include "opentype/layout/alternate_selector.h"
#include "opentype/layout/gdef_table.h"
#include "opentype/tables/kern_table.h"
#include "tool/glyph_names.h"
#include "tool/legacy_glyph_string.h"
#include "tool/unicode_data.h"

namespace {

using bench_support::installed;
using bench_support::QuietFont;

const std::string outputPath = std::string(P_tmpdir) + "/quilvane-benchmark.ttf";

// Everything a run does to the font besides the main loop: read it, choose the
// mappings, cut out the glyphs, rebuild the glyph tables and write it.
void readExtractWrite(benchmark::State& state, const char* path) {
    if (!installed(state, path)) return;
    for (auto _ : state) {
        QuietFont font;
        font.read(path);
        font.charToGlyph(0x41);
        font.glyph(0);
        font.write(outputPath.c_str());
    }
    std::remove(outputPath.c_str());
}
BENCHMARK_CAPTURE(readExtractWrite, DejaVuSans, bench_support::dejaVuSansPath)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readExtractWrite, DroidSansFallbackFull, bench_support::droidFallbackPath)
    ->Unit(benchmark::kMillisecond);

// Writing a font whose tables are all as read: their checksums, the file
// and its replacing the target.
void writeTablesAsRead(benchmark::State& state, const char* path) {
    if (!installed(state, path)) return;
    QuietFont font;
    font.read(path);
    for (auto _ : state) font.write(outputPath.c_str());
    std::remove(outputPath.c_str());
}
BENCHMARK_CAPTURE(writeTablesAsRead, DroidSansFallbackFull, bench_support::droidFallbackPath)
    ->Unit(benchmark::kMillisecond);

// The curve-exact boxes of the outlines of N consecutive glyphs of the large
// font, as decoding works them out for every glyph. They are taken from its
// ideographs, simple and composite glyphs alike, so that every N has about the
// same mix; each outline is decoded or assembled once, before the timing.
void calculateBounds(benchmark::State& state) {
    if (!installed(state, bench_support::droidFallbackPath)) return;
    QuietFont font;
    font.read(bench_support::droidFallbackPath);
    const OpenType::GlyphList& glyphs = font.glyphs();
    const size_t first = 8000;
    size_t count = static_cast<size_t>(state.range(0));
    if (first + count > glyphs.size()) {
        state.SkipWithError("the font has fewer glyphs");
        return;
    }
    std::vector<OpenType::Outline> outlines;
    for (size_t i = first; i < first + count; ++i) outlines.push_back(glyphs[i]->points());
    for (auto _ : state)
        for (const OpenType::Outline& outline : outlines) benchmark::DoNotOptimize(OpenType::outlineBox(outline));
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(calculateBounds)->RangeMultiplier(4)->Range(1 << 9, 1 << 15)->Complexity(benchmark::oN);

// The decomposable characters whose decomposition the font can draw.
std::vector<util::counted_ptr<UnicodeCharacter>> drawable(OpenType::Font& font, const UnicodeDataList& data) {
    std::vector<util::counted_ptr<UnicodeCharacter>> characters;
    for (size_t i = 0; i < data.size(); ++i) {
        util::counted_ptr<UnicodeCharacter> character = data.expandedAt(i);
        bool mapped = true;
        for (uint32_t codePoint : character->decomposition()) mapped = mapped && font.charToGlyph(codePoint) != 0;
        if (mapped) characters.push_back(character);
    }
    return characters;
}

class DefaultAlternates : public OpenType::AlternateSelector {
public:
    int chooseAlternate(OpenType::GlyphId, uint16_t) override { return -1; }
};

// How the default ranges shape Latin.
const OpenType::Tag latin("latn");
const OpenType::Tag defaultLanguage("DFLT");
const std::vector<OpenType::Tag> latinFeatures{OpenType::Tag("ccmp"), OpenType::Tag("mark"), OpenType::Tag("mkmk")};

// One decomposition through the font's GSUB and GPOS lookups: U+01FA is A,
// ring above and acute, the ring stacked on the A and the acute on the ring.
void shapeDecomposition(benchmark::State& state, OpenType::LayoutMode mode) {
    if (!installed(state, bench_support::dejaVuSansPath)) return;
    QuietFont font(mode);
    font.read(bench_support::dejaVuSansPath);
    DefaultAlternates alternates;
    for (auto _ : state) {
        LegacyGlyphString string(&font);
        string.fill({0x41, 0x30A, 0x301});
        string.applyLookups(latin, defaultLanguage, latinFeatures, alternates);
        benchmark::DoNotOptimize(string.elements().size());
    }
}
BENCHMARK_CAPTURE(shapeDecomposition, classic, OpenType::LayoutMode::classic)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(shapeDecomposition, full, OpenType::LayoutMode::full)->Unit(benchmark::kMicrosecond);

// Decoding DejaVu Sans's 'GSUB' and 'GPOS' as the first shaping of a run does:
// scripts, features and every lookup with its subtables.
void readLayoutTables(benchmark::State& state, OpenType::LayoutMode mode) {
    if (!installed(state, bench_support::dejaVuSansPath)) return;
    QuietFont font(mode);
    font.read(bench_support::dejaVuSansPath);
    OpenType::BlockPtr substitution = font.gsub(true)->serialise();
    OpenType::BlockPtr positioning = font.gpos(true)->serialise();
    for (auto _ : state) {
        OpenType::GSUBTable gsub(&font, substitution);
        OpenType::GPOSTable gpos(&font, positioning);
        benchmark::DoNotOptimize(gsub.lookupList().lookups().size() + gpos.lookupList().lookups().size());
    }
}
BENCHMARK_CAPTURE(readLayoutTables, classic, OpenType::LayoutMode::classic)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(readLayoutTables, full, OpenType::LayoutMode::full)->Unit(benchmark::kMicrosecond);

// Writing 'GSUB', 'GPOS', 'GDEF' and 'kern' with what a run that extends
// them adds for 900 new glyphs: a first lookup with a 9 KB subtable and a
// 'ccmp' feature in every language system, a glyph class for each new glyph,
// ten pairs for each new glyph. The tables are decoded before the timing.
void writeLayoutTables(benchmark::State& state, const char* path) {
    if (!installed(state, path)) return;
    QuietFont font(OpenType::LayoutMode::full);
    font.read(path);
    const uint16_t added = 900;
    uint16_t first = font.numGlyphs();
    const std::vector<uint8_t> subtable(9000);
    OpenType::LayoutAdditions additions;
    auto subtableBlock = util::make_counted<OpenType::MemoryBlock>(subtable.data(), 9000);
    additions.lookup = OpenType::LayoutAdditions::Lookup{0, 2, 0, {subtableBlock}, 0};
    additions.features = {{OpenType::Tag("ccmp"), {0}, true}};
    std::map<OpenType::GlyphId, uint16_t> classes;
    OpenType::KernTable::Pairs pairs;
    for (uint16_t glyph = first; glyph < first + added; ++glyph) {
        classes[glyph] = 1;
        for (uint16_t other = 1; other <= 10; ++other) pairs.push_back({{glyph, other}, -10});
    }
    auto gsub = font.gsub(true);
    auto gpos = font.gpos(true);
    auto gdef = font.gdef(true);
    auto kern = font.kern(false);
    if (!kern) kern = util::make_counted<OpenType::KernTable>(&font);
    kern->addSubtable(OpenType::KernTable::horizontal);
    for (auto _ : state) {
        gsub->setAdditions(additions);
        gpos->setAdditions(additions);
        gdef->addGlyphClasses(classes);
        kern->addPairs(kern->subtables().size() - 1, pairs);
        benchmark::DoNotOptimize(gsub->serialise()->length() + gpos->serialise()->length() +
                                 gdef->serialise()->length() + kern->serialise()->length());
    }
}
BENCHMARK_CAPTURE(writeLayoutTables, DejaVuSans, bench_support::dejaVuSansPath)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(writeLayoutTables, GentiumPlus, bench_support::gentiumPlusPath)->Unit(benchmark::kMicrosecond);

// Making N composites in one font, as the main loop does for each character:
// shaping the decomposition, building the composite with its box and bearing,
// naming it (the font's name index made at the first name) and mapping it.
// Divided by N, the time of one composite.
void makeComposites(benchmark::State& state, OpenType::LayoutMode mode) {
    for (const char* path :
         {bench_support::dejaVuSansPath, bench_support::unicodeDataPath, bench_support::glyphListPath})
        if (!installed(state, path)) return;
    UnicodeDataList data = UnicodeDataList::read(bench_support::unicodeDataPath);
    GlyphNameList names = GlyphNameList::read(bench_support::glyphListPath);
    DefaultAlternates alternates;
    size_t count = static_cast<size_t>(state.range(0));
    std::unique_ptr<QuietFont> font;
    for (auto _ : state) {
        state.PauseTiming();
        font = std::make_unique<QuietFont>(mode);
        font->read(bench_support::dejaVuSansPath);
        std::vector<util::counted_ptr<UnicodeCharacter>> characters = drawable(*font, data);
        font->glyph(0);
        font->languageTags(latin);
        if (count > characters.size()) {
            state.SkipWithError("the font draws fewer decomposable characters");
            return;
        }
        state.ResumeTiming();
        for (size_t i = 0; i < count; ++i) {
            LegacyGlyphString string(font.get());
            string.fill(characters[i]->decomposition());
            string.applyLookups(latin, defaultLanguage, latinFeatures, alternates);
            uint32_t codePoint = characters[i]->codePoint();
            font->addMapping(codePoint, string.buildComposite(names.freeNameFor(codePoint, *font)));
        }
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(makeComposites, classic, OpenType::LayoutMode::classic)
    ->RangeMultiplier(2)
    ->Range(1 << 6, 1 << 10)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(makeComposites, full, OpenType::LayoutMode::full)
    ->RangeMultiplier(2)
    ->Range(1 << 6, 1 << 10)
    ->Complexity(benchmark::oN);

}  // namespace
