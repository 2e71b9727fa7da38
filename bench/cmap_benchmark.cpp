#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "opentype/font/font.h"
#include "opentype/tables/cmap_table.h"

namespace {

// About 49,000 glyphs; its (3,1) and (3,10) subtables map some 28,600 codes.
const char* const largeFontPath = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

class QuietFont : public OpenType::Font {
public:
    void warning(const util::counted_ptr<OpenType::Exception>&) override {}
};

bool loadCmap(benchmark::State& state, QuietFont& font, OpenType::BlockPtr& cmap) {
    if (!std::ifstream(largeFontPath)) {
        state.SkipWithError((std::string(largeFontPath) + " is not installed").c_str());
        return false;
    }
    font.read(largeFontPath);
    cmap = font.find(OpenType::Tag("cmap"), true)->serialise();
    return true;
}

void decodeAndEncodeCmap(benchmark::State& state) {
    QuietFont font;
    OpenType::BlockPtr bytes;
    if (!loadCmap(state, font, bytes)) return;
    for (auto _ : state) {
        OpenType::CmapTable cmap(&font, OpenType::DataPointer(bytes));
        benchmark::DoNotOptimize(cmap.serialise()->length());
    }
}
BENCHMARK(decodeAndEncodeCmap)->Unit(benchmark::kMillisecond);

// What writing the font does with both Unicode subtables: the BMP one is
// emptied and refilled from the full one.
void refillBmpFromFull(benchmark::State& state) {
    QuietFont font;
    OpenType::BlockPtr bytes;
    if (!loadCmap(state, font, bytes)) return;
    OpenType::CmapTable cmap(&font, OpenType::DataPointer(bytes));
    auto bmp = cmap.findSubtable(3, 1, 0, true)->subtable;
    auto full = cmap.findSubtable(3, 10, 0, true)->subtable;
    for (auto _ : state) {
        bmp->clear();
        bmp->copyFrom(*full, true, false);
        benchmark::DoNotOptimize(bmp->glyphForCode(0x4E00));
    }
}
BENCHMARK(refillBmpFromFull)->Unit(benchmark::kMillisecond);

}  // namespace
