/*
 * Times the parsing of three Unicode and glyph name data files and the expansion of the characters
 * in one of them. The parsing benchmarks share one loop, which receives a path and a reader for
 * the list type and parses the file anew in each iteration. The expansion benchmark parses its
 * file once, before the timed loop.
 */
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "tool/glyph_names.h"
#include "tool/unicode_data.h"
#include "tool/unicode_ranges.h"

namespace {

using bench_support::installed;

// Gives every list type the same plain function signature, so that readFile can take the reader as
// a pointer.
template <class List>
void readOnce(const char* path) {
    benchmark::DoNotOptimize(List::read(path));
}

void readFile(benchmark::State& state, const char* path, void (*read)(const char*)) {
    if (!installed(state, path)) return;
    for (auto _ : state) read(path);
}
BENCHMARK_CAPTURE(readFile, UnicodeData, bench_support::unicodeDataPath, &readOnce<UnicodeDataList>)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readFile, glyphlist, bench_support::glyphListPath, &readOnce<GlyphNameList>)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readFile, UnicodeRanges, bench_support::unicodeRangesPath, &readOnce<UnicodeRangeList>)
    ->Unit(benchmark::kMicrosecond);

// The main loop expands every decomposable character once.
void expandAllCharacters(benchmark::State& state) {
    if (!installed(state, bench_support::unicodeDataPath)) return;
    UnicodeDataList list = UnicodeDataList::read(bench_support::unicodeDataPath);
    // One iteration covers the whole list, so the reported time is per list and not per character.
    for (auto _ : state)
        for (size_t i = 0; i < list.size(); ++i) benchmark::DoNotOptimize(list.expandedAt(i));
}
BENCHMARK(expandAllCharacters)->Unit(benchmark::kMillisecond);

}  // namespace
