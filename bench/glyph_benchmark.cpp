#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "opentype/glyf/composite_glyph.h"
#include "opentype/glyf/glyph.h"
#include "opentype/glyf/simple_glyph.h"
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

// Glyphs decoded as the font decodes them, copies going to copies; with
// intoPoints, the points of each simple glyph then asked for.
OpenType::GlyphPtr decode(GlyphData& data, size_t index, OpenType::DataWriter& copies, bool intoPoints) {
    if (data.offsets[index] == data.offsets[index + 1])
        return util::make_counted<OpenType::Glyph>("", OpenType::HorizontalMetric{});
    OpenType::DataPointer pointer(data.glyf, data.offsets[index]);
    int16_t contours = pointer.readInt16();
    if (contours < 0)
        return util::make_counted<OpenType::CompositeGlyph>(&data.font, "", OpenType::HorizontalMetric{}, pointer);
    auto glyph = util::make_counted<OpenType::SimpleGlyph>("", OpenType::HorizontalMetric{},
                                                           static_cast<uint16_t>(contours), pointer, copies);
    if (intoPoints) benchmark::DoNotOptimize(glyph->points().numPoints());
    return glyph;
}

void decodeAllGlyphs(benchmark::State& state, bool intoPoints) {
    GlyphData data;
    if (!load(state, data)) return;
    for (auto _ : state) {
        OpenType::DataWriter copies(util::make_counted<OpenType::MemoryBlock>());
        for (size_t i = 0; i + 1 < data.offsets.size(); ++i)
            benchmark::DoNotOptimize(decode(data, i, copies, intoPoints));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(data.offsets.size() - 1));
}
// Into points; kept encoded (decoding, the box and the encoding in one pass).
BENCHMARK_CAPTURE(decodeAllGlyphs, intoPoints, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeAllGlyphs, keptEncoded, false)->Unit(benchmark::kMillisecond);

// What writing the font does per glyph: the box (worked out when the glyph
// was kept), then the bytes.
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

// The box of every composite of Gentium Plus, worked out anew on glyphs of
// the same components: from the component boxes and extremes, or by
// assembling the outline.
void boxAllComposites(benchmark::State& state, bool assembled) {
    if (!bench_support::installed(state, bench_support::gentiumPlusPath)) return;
    QuietFont font;
    font.read(bench_support::gentiumPlusPath);
    std::vector<const OpenType::ComponentList*> composites;
    for (const OpenType::GlyphPtr& glyph : font.glyphs())
        if (glyph->isComposite()) composites.push_back(glyph->components());
    for (auto _ : state) {
        for (const OpenType::ComponentList* components : composites) {
            OpenType::CompositeGlyph glyph("", OpenType::HorizontalMetric{}, *components);
            if (assembled)
                benchmark::DoNotOptimize(OpenType::outlineBounds(glyph.points()));
            else
                glyph.calculateBounds();
            benchmark::DoNotOptimize(glyph.bounds());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(composites.size()));
}
BENCHMARK_CAPTURE(boxAllComposites, fromComponents, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(boxAllComposites, assembled, true)->Unit(benchmark::kMicrosecond);

}  // namespace
