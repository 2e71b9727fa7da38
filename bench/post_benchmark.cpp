#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "opentype/tables/post_table.h"

namespace {

using bench_support::QuietFont;

// DejaVu Sans names its 6,000 glyphs in a version 2.0 'post' table, most of
// them with own strings.
void readPostNames(benchmark::State& state) {
    QuietFont font;
    OpenType::BlockPtr bytes;
    if (!bench_support::readTable(state, font, bench_support::dejaVuSansPath, OpenType::Tag("post"), bytes)) return;
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenType::PostTable(&font, OpenType::DataPointer(bytes)).names().size());
}
BENCHMARK(readPostNames)->Unit(benchmark::kMicrosecond);

// Writing looks every name up once and shares one own string per name.
void writePostNames(benchmark::State& state) {
    QuietFont font;
    OpenType::BlockPtr bytes;
    if (!bench_support::readTable(state, font, bench_support::dejaVuSansPath, OpenType::Tag("post"), bytes)) return;
    OpenType::PostTable post(&font, OpenType::DataPointer(bytes));
    for (auto _ : state) benchmark::DoNotOptimize(post.serialise()->length());
}
BENCHMARK(writePostNames)->Unit(benchmark::kMicrosecond);

}  // namespace
