#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "opentype/glyf/glyph.h"
#include "opentype/tables/loca_table.h"

namespace {

using bench_support::QuietFont;

// The raw 'glyf' bytes and the glyph offsets of the large font.
struct GlyphData {
    QuietFont font;
    OpenType::BlockPtr glyf;
    std::vector<uint32_t> offsets;
};

bool load(benchmark::State& state, GlyphData& data) {
    if (!bench_support::installed(state, bench_support::droidFallbackPath)) return false;
    data.font.read(bench_support::droidFallbackPath);
    data.glyf = data.font.find(OpenType::Tag("glyf"), true)->serialise();
    data.offsets = data.font.loca(true)->offsets();
    return true;
}

OpenType::GlyphPtr decode(GlyphData& data, size_t index) {
    if (data.offsets[index] == data.offsets[index + 1])
        return util::make_counted<OpenType::Glyph>(&data.font, "", OpenType::HorizontalMetric{});
    OpenType::DataPointer pointer(data.glyf, data.offsets[index]);
    int16_t contours = pointer.readInt16();
    if (contours < 0)
        return util::make_counted<OpenType::CompositeGlyph>(&data.font, "", OpenType::HorizontalMetric{}, pointer);
    return util::make_counted<OpenType::SimpleGlyph>(&data.font, "", OpenType::HorizontalMetric{},
                                                     static_cast<uint16_t>(contours), pointer);
}

void decodeAllGlyphs(benchmark::State& state) {
    GlyphData data;
    if (!load(state, data)) return;
    for (auto _ : state)
        for (size_t i = 0; i + 1 < data.offsets.size(); ++i) benchmark::DoNotOptimize(decode(data, i));
    state.SetItemsProcessed(state.iterations() * int64_t(data.offsets.size() - 1));
}
BENCHMARK(decodeAllGlyphs)->Unit(benchmark::kMillisecond);

// What writing the font does per glyph: recompute the box, then encode.
void boundAndEncodeAllGlyphs(benchmark::State& state) {
    GlyphData data;
    if (!load(state, data)) return;
    const OpenType::GlyphList& glyphs = data.font.glyphs();
    for (auto _ : state) {
        OpenType::BlockPtr block = util::make_counted<OpenType::MemoryBlock>();
        OpenType::DataWriter writer(block);
        for (const OpenType::GlyphPtr& glyph : glyphs) {
            glyph->calculateBounds();
            glyph->write(writer);
        }
        benchmark::DoNotOptimize(block->length());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(glyphs.size()));
}
BENCHMARK(boundAndEncodeAllGlyphs)->Unit(benchmark::kMillisecond);

}  // namespace
