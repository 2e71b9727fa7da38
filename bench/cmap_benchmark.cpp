#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_support.h"
#include "opentype/tables/cmap_subtable.h"
#include "opentype/tables/cmap_table.h"

namespace {

using bench_support::QuietFont;

// The large font's (3,1) and (3,10) subtables map some 28,600 codes.
void decodeAndEncodeCmap(benchmark::State& state) {
    QuietFont font;
    OpenType::BlockPtr bytes;
    if (!bench_support::readTable(state, font, bench_support::droidFallbackPath, OpenType::Tag("cmap"), bytes)) return;
    for (auto _ : state) {
        OpenType::CmapTable cmap(&font, OpenType::DataPointer(bytes), font.numGlyphs());
        benchmark::DoNotOptimize(cmap.serialise()->length());
    }
}
BENCHMARK(decodeAndEncodeCmap)->Unit(benchmark::kMillisecond);

// The large font's Microsoft Unicode subtables, (3,1) and (3,10), decoded;
// false, with the benchmark skipped, when the font is missing.
bool largeFontSubtables(benchmark::State& state, QuietFont& font, OpenType::CmapSubtablePtr& bmp,
                        OpenType::CmapSubtablePtr& full) {
    OpenType::BlockPtr bytes;
    if (!bench_support::readTable(state, font, bench_support::droidFallbackPath, OpenType::Tag("cmap"), bytes))
        return false;
    OpenType::CmapTable cmap(&font, OpenType::DataPointer(bytes), font.numGlyphs());
    bmp = cmap.findSubtable(3, 1, 0, true)->subtable;
    full = cmap.findSubtable(3, 10, 0, true)->subtable;
    return true;
}

// What writing the font does with both Unicode subtables: the BMP one is
// emptied and refilled from the full one.
void refillBmpFromFull(benchmark::State& state) {
    QuietFont font;
    OpenType::CmapSubtablePtr bmp, full;
    if (!largeFontSubtables(state, font, bmp, full)) return;
    for (auto _ : state) {
        bmp->clear();
        bmp->copyFrom(*full, true, false);
        benchmark::DoNotOptimize(bmp->glyphForCode(0x4E00));
    }
}
BENCHMARK(refillBmpFromFull)->Unit(benchmark::kMillisecond);

// What making composites asks of the font for every character it tries:
// the glyph of each BMP code, mapped or not.
void lookUpBmpCodes(benchmark::State& state) {
    QuietFont font;
    OpenType::CmapSubtablePtr bmp, full;
    if (!largeFontSubtables(state, font, bmp, full)) return;
    for (auto _ : state)
        for (uint32_t code = 0; code <= 0xFFFF; code += 7) benchmark::DoNotOptimize(bmp->glyphForCode(code));
    state.SetItemsProcessed(state.iterations() * (0x10000 / 7));
}
BENCHMARK(lookUpBmpCodes)->Unit(benchmark::kMicrosecond);

// What making composites does to the BMP subtable: N new codes, in code
// order, each between two codes already mapped.
void addMappingsBetween(benchmark::State& state) {
    QuietFont font;
    auto count = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        OpenType::SegmentToDeltaSubtable subtable(&font, 3, 1, 0);
        for (uint32_t i = 0; i < count; ++i) subtable.addMapping(0x20 + 2 * i, static_cast<OpenType::GlyphId>(1 + i));
        state.ResumeTiming();
        for (uint32_t i = 0; i < count; ++i)
            subtable.addMapping(0x21 + 2 * i, static_cast<OpenType::GlyphId>(count + i));
        benchmark::DoNotOptimize(subtable.glyphForCode(0x21));
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(addMappingsBetween)->RangeMultiplier(4)->Range(1 << 7, 1 << 14)->Complexity();

// A mapping shaped like a real font's: runs of consecutive codes with gaps
// between them, mostly consecutive glyphs with scattered ones in between, so
// that encoding makes both delta and glyph-array segments.
template <class Subtable>
void fill(Subtable& subtable, int64_t count, uint32_t firstCode) {
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t code = firstCode + i + i / 50 * 2;
        uint32_t glyph = i % 16 < 12 ? 1 + i : i * 7919 % 60000;
        subtable.addMapping(code, static_cast<OpenType::GlyphId>(glyph));
    }
}

template <class Subtable>
void encodeCmap(benchmark::State& state, uint32_t firstCode) {
    QuietFont font;
    Subtable subtable(&font, 3, 1, 0);
    fill(subtable, state.range(0), firstCode);
    for (auto _ : state) benchmark::DoNotOptimize(subtable.data());
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void encodeCmapFormat4(benchmark::State& state) { encodeCmap<OpenType::SegmentToDeltaSubtable>(state, 0x20); }
BENCHMARK(encodeCmapFormat4)->RangeMultiplier(4)->Range(1 << 7, 1 << 15)->Complexity(benchmark::oN);

void encodeCmapFormat12(benchmark::State& state) { encodeCmap<OpenType::SegmentCoverageSubtable>(state, 0x10000); }
BENCHMARK(encodeCmapFormat12)->RangeMultiplier(4)->Range(1 << 7, 1 << 17)->Complexity(benchmark::oN);

}  // namespace
