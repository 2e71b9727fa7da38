// Damaged copies of real fonts, run through the built tool with the real data
// files. Every run must end by the tool's rules, in bounded time and memory;
// a failed run leaves an existing output file as it was, and a written font
// passes OTS unless OTS rejects the damaged input for the same table (damage
// in a table the tool only copies stays in the output).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/bounded_run.h"
#include "support/font_builder.h"
#include "support/sfnt_directory.h"

namespace {

using testing_support::BoundedRun;
using testing_support::runBounded;

// A run under AddressSanitizer costs about ten times a plain one, and a CI
// machine may have only two cores: the sanitizer build tries fewer mutations
// (the same first ones) so that the test stays within a few minutes there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int mutationsPerFont = 150;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int mutationsPerFont = 150;
#else
constexpr int mutationsPerFont = 500;
#endif
#else
constexpr int mutationsPerFont = 500;
#endif
constexpr int secondsPerRun = 120;
// A damaged copy may need at most this many times the memory of the intact
// font's run.
constexpr long memoryFactor = 2;

struct RealFont {
    const char* path;
    // QUILVANE_LAYOUT for its runs.
    const char* layout;
};

// Full layout mode reads what classic mode drops: extension lookups and
// GDEF 1.2 in Noto Sans, class-based chaining context rules in DejaVu Sans.
const RealFont realFonts[] = {
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", ""},
    {"/usr/share/fonts/truetype/freefont/FreeSans.ttf", ""},
    {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "full"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "full"},
};

// A stretch of the file that mutations aim at.
struct Region {
    std::string name;
    uint32_t offset;
    uint32_t length;
};

// The table directory, the tables the tool decodes that damage hurts most,
// and the whole file; each at least 4 bytes long, starting at an even offset.
std::vector<Region> regionsOf(const std::vector<uint8_t>& font) {
    std::vector<Region> regions{{"the directory", 0, 12 + 16 * testing_support::bigEndian(font, 4, 2)}};
    for (const testing_support::TableRecord& record : testing_support::tableRecords(font))
        for (const char* tag : {"cmap", "glyf", "loca", "GSUB", "GPOS", "GDEF"})
            if (record.tag == tag && record.length >= 4)
                regions.push_back({"'" + record.tag + "'", record.offset, record.length});
    regions.push_back({"the file", 0, static_cast<uint32_t>(font.size())});
    return regions;
}

struct Mutation {
    std::string description;
    std::vector<uint8_t> bytes;
};

// Deterministic damage: std::mt19937 yields the same sequence everywhere, and
// only its raw output is used.
class Mutator {
public:
    explicit Mutator(uint32_t seed) : random_(seed) {}

    Mutation mutate(const std::vector<uint8_t>& font, const std::vector<Region>& regions) {
        const Region& region = regions[below(regions.size())];
        Mutation mutation{"", font};
        std::vector<uint8_t>& bytes = mutation.bytes;
        switch (below(5)) {
            case 0: {
                uint32_t flips = 1 + below(8);
                for (uint32_t i = 0; i < flips; ++i) bytes[start(region, 1)] ^= uint8_t(1u << below(8));
                mutation.description = "flipped " + std::to_string(flips) + " bits in ";
                break;
            }
            case 1:
                bytes.resize(start(region, 1));
                mutation.description = "cut the file to " + std::to_string(bytes.size()) + " bytes in ";
                break;
            case 2: {
                uint32_t count = span(region, 64), at = start(region, count);
                std::fill_n(bytes.begin() + at, count, 0);
                mutation.description = "zeroed " + std::to_string(count) + " bytes at " + std::to_string(at) + " in ";
                break;
            }
            case 3: {
                uint32_t count = span(region, 32), first = start(region, count), second = start(region, count);
                for (uint32_t i = 0; i < count; ++i) std::swap(bytes[first + i], bytes[second + i]);
                mutation.description = "swapped " + std::to_string(count) + " bytes at " + std::to_string(first) +
                                       " and " + std::to_string(second) + " in ";
                break;
            }
            default: {
                // Counts and offsets are mostly 16-bit words at even offsets
                // (every region starts at one).
                static const uint16_t values[] = {0xFFFF, 0x8000, 0x7FFF, 0x0100};
                uint32_t at = start(region, 2) & ~1u;
                uint16_t value = values[below(std::size(values))];
                bytes[at] = uint8_t(value >> 8);
                bytes[at + 1] = uint8_t(value);
                mutation.description = "wrote " + std::to_string(value) + " at " + std::to_string(at) + " in ";
                break;
            }
        }
        mutation.description += region.name;
        return mutation;
    }

private:
    uint32_t below(size_t bound) { return static_cast<uint32_t>(random_() % bound); }
    // A length from 1 to most that fits in the region.
    uint32_t span(const Region& region, uint32_t most) { return 1 + below(std::min(most, region.length)); }
    // Where count bytes inside the region may start.
    uint32_t start(const Region& region, uint32_t count) { return region.offset + below(region.length - count + 1); }

    std::mt19937 random_;
};

bool exists(const char* path) { return ::access(path, R_OK) == 0; }

enum class Ending { written, writtenFromFontOtsRejects, rejected, faulty };

// What OTS rejects a font for: the tables its error lines ("ERROR: glyf:
// ...") name, or, when they name none, its whole report; empty when it
// accepts the font. Lines naming a part shared by several tables ("ERROR:
// Layout: ...") are followed by one naming the table.
std::set<std::string> otsRejections(const std::string& font) {
    BoundedRun run = runBounded({"/usr/bin/ots-sanitize", font}, "/", secondsPerRun);
    if (run.status == 0) return {};
    std::set<std::string> tables;
    std::istringstream lines(run.errors);
    const std::string prefix = "ERROR: ";
    for (std::string line; std::getline(lines, line);)
        if (line.size() >= prefix.size() + 6 && line.compare(0, prefix.size(), prefix) == 0 &&
            line.compare(prefix.size() + 4, 2, ": ") == 0)
            tables.insert(line.substr(prefix.size(), 4));
    if (tables.empty()) tables.insert("status " + std::to_string(run.status) + ": " + run.output + run.errors);
    return tables;
}

bool otsAccepts(const std::string& font) { return otsRejections(font).empty(); }

std::string listed(const std::set<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "'" : ", '") + name + "'";
    return list;
}

// The bytes of the table with the tag, or none when the file has no such
// table within its length.
std::optional<std::vector<uint8_t>> tableIn(const std::vector<uint8_t>& file, const std::string& tag) {
    if (file.size() < 12 + 16 * testing_support::bigEndian(file, 4, 2)) return std::nullopt;
    for (const testing_support::TableRecord& record : testing_support::tableRecords(file))
        if (record.tag == tag && uint64_t(record.offset) + record.length <= file.size())
            return testing_support::tableBytes(file, record);
    return std::nullopt;
}

// A written font OTS rejects is no fault of the tool only when OTS rejects
// the damaged input too, for the same table. OTS stops at the first table it
// rejects, so a table the tool copied byte for byte from a rejected input
// counts as rejected there too: the input's damage in an earlier table may
// have kept OTS from reaching it, and rewriting that table may have mended
// it. Returns what is wrong, or "".
std::string otsFault(const std::string& directory, Ending& ending) {
    std::set<std::string> output = otsRejections(directory + "/output.ttf");
    if (output.empty()) return "";
    std::set<std::string> input = otsRejections(directory + "/input.ttf");
    if (input.empty()) return "OTS rejects the output of an input it accepts, for " + listed(output);
    std::vector<uint8_t> inputBytes = testing_support::readFile(directory + "/input.ttf"),
                         outputBytes = testing_support::readFile(directory + "/output.ttf");
    for (const std::string& table : output) {
        std::optional<std::vector<uint8_t>> written = tableIn(outputBytes, table);
        if (input.count(table) != 0 || (written && written == tableIn(inputBytes, table))) {
            ending = Ending::writtenFromFontOtsRejects;
            return "";
        }
    }
    return "OTS rejects the output for " + listed(output) + ", the input for " + listed(input);
}

// One input of the test: the font it was made from, its damage and the
// intact font's peak memory.
struct Case {
    const std::string* fontName;
    const char* layout;
    const std::vector<uint8_t>* intact;
    const std::vector<Region>* regions;
    long intactPeakKilobytes;
    uint32_t seed;
};

struct Result {
    Ending ending;
    std::string fault;
};

const std::vector<uint8_t> previousOutput = {'p', 'r', 'e', 'v', 'i', 'o', 'u', 's', '\n'};

Result runCase(const Case& c, std::string& description) {
    Mutation mutation = Mutator(c.seed).mutate(*c.intact, *c.regions);
    description = *c.fontName + " #" + std::to_string(c.seed) + ": " + mutation.description;
    std::string directory = testing_support::temporaryDirectory();
    testing_support::writeFile(directory + "/input.ttf", mutation.bytes);
    testing_support::writeFile(directory + "/output.ttf", previousOutput);
    if (!testing_support::linkRealDataFiles(directory)) return {Ending::faulty, "data files missing"};

    BoundedRun run = testing_support::runQuilvaneBounded(directory, "input.ttf", "output.ttf", secondsPerRun, c.layout);
    Result result{Ending::faulty, testing_support::toolEndingFault(run, "output.ttf")};
    if (result.fault.empty() && run.peakKilobytes > memoryFactor * c.intactPeakKilobytes)
        result.fault = "peak memory " + std::to_string(run.peakKilobytes) + " kB, intact font " +
                       std::to_string(c.intactPeakKilobytes) + " kB";
    if (result.fault.empty() && run.status == 0) {
        result.ending = Ending::written;
        result.fault = otsFault(directory, result.ending);
        if (!result.fault.empty()) result.ending = Ending::faulty;
    } else if (result.fault.empty()) {
        result.ending = Ending::rejected;
        if (testing_support::readFile(directory + "/output.ttf") != previousOutput)
            result = {Ending::faulty, "the failed run changed the existing output file"};
    }
    if (result.ending == Ending::faulty)
        result.fault += "\n    output: " + run.output.substr(run.output.size() > 600 ? run.output.size() - 600 : 0) +
                        "    kept in " + directory;
    else
        std::filesystem::remove_all(directory);
    return result;
}

// The font with its precomposed mappings removed, so that the tool builds
// composites from it; empty when that fails.
std::vector<uint8_t> strippedFont(const std::string& font, const std::string& directory) {
    std::string stripped = directory + "/" + std::filesystem::path(font).filename().string();
    BoundedRun run = runBounded({"/usr/bin/python3", QUILVANE_SOURCE_DIR "/scripts/strip-precomposed.py", font,
                                 stripped, "/usr/share/unicode/UnicodeData.txt"},
                                directory, secondsPerRun);
    if (run.status != 0) return {};
    return testing_support::readFile(stripped);
}

// Peak memory of the tool's run on the intact font, which must succeed.
long intactPeakKilobytes(const std::vector<uint8_t>& font, const char* layout, std::string& fault) {
    std::string directory = testing_support::temporaryDirectory();
    testing_support::writeFile(directory + "/input.ttf", font);
    testing_support::linkRealDataFiles(directory);
    BoundedRun run = testing_support::runQuilvaneBounded(directory, "input.ttf", "output.ttf", secondsPerRun, layout);
    fault = testing_support::toolEndingFault(run, "output.ttf");
    if (fault.empty() && run.status != 0) fault = "the intact font fails: " + run.output;
    if (fault.empty() && !otsAccepts(directory + "/output.ttf")) fault = "OTS rejects the intact font's output";
    std::filesystem::remove_all(directory);
    return run.peakKilobytes;
}

TEST(DamagedFonts, EveryRunEndsByTheToolsRules) {
    for (const char* required : {"/usr/bin/time", "/usr/bin/ots-sanitize", "/usr/bin/python3",
                                 "/usr/share/unicode/UnicodeData.txt", "/usr/share/aglfn/glyphlist.txt"})
        if (!exists(required)) GTEST_SKIP() << required << " is missing";

    std::string work = testing_support::temporaryDirectory();
    std::vector<std::string> names;
    std::vector<const char*> layouts;
    std::vector<std::vector<uint8_t>> fonts;
    for (const RealFont& font : realFonts) {
        if (!exists(font.path)) continue;
        std::vector<uint8_t> stripped = strippedFont(font.path, work);
        if (stripped.empty()) GTEST_SKIP() << "cannot strip " << font.path << " (fontTools missing?)";
        names.push_back(std::filesystem::path(font.path).filename().string() +
                        (*font.layout != 0 ? std::string(" (") + font.layout + ")" : ""));
        layouts.push_back(font.layout);
        fonts.push_back(std::move(stripped));
    }
    std::filesystem::remove_all(work);
    if (fonts.empty()) GTEST_SKIP() << "no real font installed";

    std::vector<std::vector<Region>> regions;
    std::vector<Case> cases;
    regions.reserve(fonts.size());
    for (size_t f = 0; f < fonts.size(); ++f) {
        std::string fault;
        long peak = intactPeakKilobytes(fonts[f], layouts[f], fault);
        ASSERT_EQ(fault, "") << names[f];
        regions.push_back(regionsOf(fonts[f]));
        for (uint32_t i = 0; i < mutationsPerFont; ++i)
            cases.push_back({&names[f], layouts[f], &fonts[f], &regions[f], peak, uint32_t(f * 100000 + i)});
    }

    std::vector<Result> results(cases.size());
    std::vector<std::string> descriptions(cases.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < cases.size();) results[i] = runCase(cases[i], descriptions[i]);
        });
    for (std::thread& worker : workers) worker.join();

    std::map<Ending, int> counts;
    for (size_t i = 0; i < cases.size(); ++i) {
        ++counts[results[i].ending];
        EXPECT_EQ(results[i].fault, "") << descriptions[i];
    }
    std::cout << cases.size() << " damaged fonts: " << counts[Ending::written] << " written, "
              << counts[Ending::writtenFromFontOtsRejects] << " written from a font OTS rejects, "
              << counts[Ending::rejected] << " rejected with an error, " << counts[Ending::faulty] << " faulty\n";
}

}  // namespace
