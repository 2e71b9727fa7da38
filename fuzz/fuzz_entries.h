#ifndef FUZZ_FUZZ_ENTRIES_H
#define FUZZ_FUZZ_ENTRIES_H

// The work of every fuzz target, shared by the libFuzzer binaries and by the
// test that replays the regression corpus. Each entry takes one input. An
// input that the code rejects with one of its own errors is fine; anything
// else (a crash, a sanitizer report, another exception leaving, a hang) is a
// fault.
//
// The code under test reads files by name, so every entry first writes its
// input into a scratch directory of the process.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "opentype/core/exception.h"
#include "opentype/core/limits.h"
#include "opentype/font/font.h"
#include "opentype/layout/alternate_selector.h"
#include "opentype/layout/glyph_string.h"
#include "tool/conversion.h"
#include "tool/glyph_names.h"
#include "tool/run_options.h"
#include "tool/unicode_data.h"
#include "tool/unicode_ranges.h"
#include "util/checked.h"

namespace fuzzing {

// A fresh directory for the files of this process, removed at exit.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quilvane-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Writes the bytes as the named file and returns its path.
    std::string write(const std::string& name, const uint8_t* data, size_t size) const {
        std::string path = file(name);
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
        return path;
    }

private:
    std::string path_;
};

inline const ScratchDirectory& scratch() {
    static const ScratchDirectory directory;
    return directory;
}

// Runs work; the errors by which the code rejects bad input end it quietly.
// The tool reports both kinds as its "Error: " line.
template <class Work>
void rejectingErrors(Work work) {
    try {
        work();
    } catch (const OpenType::Exception&) {
    } catch (const util::overflow_exception&) {
    }
}

// A font that formats its warnings, as many as the tool prints, so that their
// text is built, and drops them.
class QuietFont : public OpenType::Font {
public:
    explicit QuietFont(OpenType::LayoutMode layoutMode = OpenType::LayoutMode::classic) : OpenType::Font(layoutMode) {}
    void warning(const util::counted_ptr<OpenType::Exception>& warning) override {
        if (warnings_++ < OpenType::limits::maxPrintedWarnings) (void)warning->text();
    }

private:
    uint64_t warnings_ = 0;
};

// Reads a font, decodes every table and every glyph and writes it again.
inline void roundTripFont(const uint8_t* data, size_t size) {
    std::string input = scratch().write("font.ttf", data, size);
    rejectingErrors([&] {
        QuietFont font;
        font.read(input.c_str());
        font.extractAllTables();
        font.write(scratch().file("written.ttf").c_str());
    });
}

// Takes the last alternate, so that alternate substitutions change strings.
class LastAlternate : public OpenType::AlternateSelector {
public:
    int chooseAlternate(OpenType::GlyphId, uint16_t alternateCount) override { return alternateCount - 1; }
};

// Shapes a few letters with marks and ligature candidates with the font's
// GSUB and GPOS lookups, for several scripts and for the default and the
// font's first listed language systems, in both layout modes.
inline void shapeGlyphStrings(const uint8_t* data, size_t size) {
    using OpenType::Tag;
    static const std::vector<Tag> features = {"ccmp", "locl", "liga", "clig", "calt", "rlig",
                                              "salt", "aalt", "kern", "mark", "mkmk", "dist"};
    static const std::vector<std::vector<uint32_t>> texts = {
        {0x41, 0x30A, 0x301}, {0x66, 0x66, 0x69}, {0x61, 0x323, 0x302}, {0x69, 0x308, 0x301},
        {0x41, 0x56},         {0x391, 0x301},     {0x418, 0x306},       {0x1D157, 0x1D165}};
    std::string input = scratch().write("shaped.ttf", data, size);
    for (OpenType::LayoutMode mode : {OpenType::LayoutMode::classic, OpenType::LayoutMode::full})
        rejectingErrors([&] {
            QuietFont font(mode);
            font.read(input.c_str());
            LastAlternate selector;
            for (Tag script : {Tag("latn"), Tag("grek"), Tag("cyrl"), Tag("DFLT")}) {
                std::vector<Tag> languages = font.languageTags(script);
                if (languages.size() > 3) languages.resize(3);
                languages.push_back("DFLT");
                for (const Tag& language : languages)
                    for (const std::vector<uint32_t>& text : texts) {
                        OpenType::GlyphString string(&font);
                        string.fill(text);
                        string.applyLookups(script, language, features, selector);
                    }
            }
        });
}

// The small data files of fuzz/data, read once.
struct DataFiles {
    UnicodeDataList characters = UnicodeDataList::read(QUILVANE_SOURCE_DIR "/fuzz/data/UnicodeData.txt");
    GlyphNameList names = GlyphNameList::read(QUILVANE_SOURCE_DIR "/fuzz/data/glyphlist.txt");
    UnicodeRangeList ranges = UnicodeRangeList::read(QUILVANE_SOURCE_DIR "/fuzz/data/UnicodeRanges.txt");
};

// The conversion of the tool on the input font, with the data files above:
// read, make the legacy composites, write.
inline void convertFont(const uint8_t* data, size_t size) {
    static const DataFiles files;
    std::string input = scratch().write("input.ttf", data, size);
    rejectingErrors([&] {
        QuietFont font;
        font.read(input.c_str());
        makeLegacyComposites(font, files.characters, files.names, files.ranges);
        font.write(scratch().file("output.ttf").c_str());
    });
}

// The conversion with every switch beyond the default on, in both layout
// modes: designed placement, the layout tables extended, a 'kern' table built.
inline void convertFontWithSwitches(const uint8_t* data, size_t size) {
    static const DataFiles files;
    std::string input = scratch().write("switched.ttf", data, size);
    for (OpenType::LayoutMode mode : {OpenType::LayoutMode::classic, OpenType::LayoutMode::full})
        rejectingErrors([&] {
            QuietFont font(mode);
            font.read(input.c_str());
            RunOptions options{mode, true, Placement::designed, true};
            addLegacyComposites(font, files.characters, files.names, files.ranges, options,
                                QUILVANE_SOURCE_DIR "/fuzz/data/UnicodeData.txt");
            font.write(scratch().file("switched-output.ttf").c_str());
        });
}

// Reads "UnicodeData.txt" and expands every decomposition with its label.
inline void readUnicodeData(const uint8_t* data, size_t size) {
    std::string path = scratch().write("UnicodeData.txt", data, size);
    rejectingErrors([&] {
        UnicodeDataList list = UnicodeDataList::read(path.c_str());
        for (size_t i = 0; i < list.size(); ++i) (void)list.expandedAt(i)->label();
    });
}

// Reads "glyphlist.txt" and names a few characters, listed or not.
inline void readGlyphNames(const uint8_t* data, size_t size) {
    std::string path = scratch().write("glyphlist.txt", data, size);
    rejectingErrors([&] {
        GlyphNameList list = GlyphNameList::read(path.c_str());
        for (uint32_t codePoint : {0x0u, 0x41u, 0xC5u, 0xFFFFu, 0x1D15Eu, 0xFFFFFFFFu}) (void)list.nameFor(codePoint);
    });
}

// Reads "UnicodeRanges.txt" and compares every range with its own ends.
inline void readUnicodeRanges(const uint8_t* data, size_t size) {
    std::string path = scratch().write("UnicodeRanges.txt", data, size);
    rejectingErrors([&] {
        UnicodeRangeList list = UnicodeRangeList::read(path.c_str());
        for (const auto& range : list) {
            (void)range->compare(range->first());
            (void)range->compare(range->last());
        }
    });
}

using Entry = void (*)(const uint8_t* data, size_t size);

struct Target {
    const char* name;  // also the folder of its seeds and regression inputs
    Entry entry;
};

inline const Target targets[] = {
    {"font_round_trip", roundTripFont},
    {"conversion", convertFont},
    {"unicode_data", readUnicodeData},
    {"glyph_names", readGlyphNames},
    {"unicode_ranges", readUnicodeRanges},
    {"shaping", shapeGlyphStrings},
    {"conversion_switches", convertFontWithSwitches},
};

}  // namespace fuzzing

#endif
