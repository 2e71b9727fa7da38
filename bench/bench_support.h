#ifndef BENCH_BENCH_SUPPORT_H
#define BENCH_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "opentype/font/font.h"

namespace bench_support {

// The files a run reads, as installed by Debian and shipped with the project.
inline const char* const unicodeDataPath = "/usr/share/unicode/UnicodeData.txt";
inline const char* const glyphListPath = "/usr/share/aglfn/glyphlist.txt";
inline const char* const unicodeRangesPath = QUILVANE_SOURCE_DIR "/data/UnicodeRanges.txt";
inline const char* const dejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Most of its composites place marks whose curves reach beyond their points.
inline const char* const gentiumPlusPath = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";
// The largest installed font: about 49,000 glyphs, half of them composite.
inline const char* const droidFallbackPath = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// Marks the benchmark skipped when the file is missing.
inline bool installed(benchmark::State& state, const char* path) {
    if (std::ifstream(path)) return true;
    state.SkipWithError((std::string(path) + " is not installed").c_str());
    return false;
}

// A font object that drops its warnings: the benchmarks measure work, not
// printing.
class QuietFont : public OpenType::Font {
public:
    explicit QuietFont(OpenType::LayoutMode layoutMode = OpenType::LayoutMode::classic) : OpenType::Font(layoutMode) {}
    void warning(const util::counted_ptr<OpenType::Exception>&) override {}
};

// Reads the font and hands out one of its tables as read; false, with the
// benchmark skipped, when the font is missing.
inline bool readTable(benchmark::State& state, QuietFont& font, const char* path, const OpenType::Tag& tag,
                      OpenType::BlockPtr& bytes) {
    if (!installed(state, path)) return false;
    font.read(path);
    bytes = font.find(tag, true)->serialise();
    return true;
}

}  // namespace bench_support

#endif
