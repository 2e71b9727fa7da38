#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "tool/glyph_names.h"
#include "tool/unicode_data.h"
#include "tool/unicode_ranges.h"

namespace {

// The data files of a run, as installed by Debian and shipped with the project.
const char* const unicodeDataPath = "/usr/share/unicode/UnicodeData.txt";
const char* const glyphListPath = "/usr/share/aglfn/glyphlist.txt";
const char* const unicodeRangesPath = QUILVANE_SOURCE_DIR "/data/UnicodeRanges.txt";

bool available(benchmark::State& state, const char* path) {
    if (std::ifstream(path)) return true;
    state.SkipWithError((std::string(path) + " is not installed").c_str());
    return false;
}

template <class List>
void readOnce(const char* path) {
    benchmark::DoNotOptimize(List::read(path));
}

void readFile(benchmark::State& state, const char* path, void (*read)(const char*)) {
    if (!available(state, path)) return;
    for (auto _ : state) read(path);
}
BENCHMARK_CAPTURE(readFile, UnicodeData, unicodeDataPath, &readOnce<UnicodeDataList>)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readFile, glyphlist, glyphListPath, &readOnce<GlyphNameList>)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readFile, UnicodeRanges, unicodeRangesPath, &readOnce<UnicodeRangeList>)
    ->Unit(benchmark::kMicrosecond);

// The main loop expands every decomposable character once.
void expandAllCharacters(benchmark::State& state) {
    if (!available(state, unicodeDataPath)) return;
    UnicodeDataList list = UnicodeDataList::read(unicodeDataPath);
    for (auto _ : state)
        for (size_t i = 0; i < list.size(); ++i) benchmark::DoNotOptimize(list.expandedAt(i));
}
BENCHMARK(expandAllCharacters)->Unit(benchmark::kMillisecond);

}  // namespace
