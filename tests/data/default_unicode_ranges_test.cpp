// The project's default data/UnicodeRanges.txt checked against the published
// Unicode Character Database: which characters it lets the tool build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tool/unicode_ranges.h"

namespace {

const char* const unicodeDataPath = "/usr/share/unicode/UnicodeData.txt";
const char* const scriptsPath = "/usr/share/unicode/Scripts.txt";

uint32_t hexNumber(const std::string& digits) { return uint32_t(std::stoul(digits, nullptr, 16)); }

UnicodeRangeList defaultRanges() { return UnicodeRangeList::read(QUILVANE_SOURCE_DIR "/data/UnicodeRanges.txt"); }

// What the tool builds from is the decomposition, canonical or <compat>;
// other formatting tags give it none.
struct Character {
    bool letter = false;
    bool compatibility = false;
    std::vector<uint32_t> decomposition;
};

struct ScriptRange {
    uint32_t first, last;
    std::string script;
};

class UnicodeDatabase {
public:
    UnicodeDatabase() {
        std::ifstream data(unicodeDataPath);
        for (std::string line; std::getline(data, line);) {
            std::vector<std::string> field;
            std::istringstream fields(line);
            for (std::string each; std::getline(fields, each, ';');) field.push_back(each);
            Character& character = characters_[hexNumber(field[0])];
            character.letter = field[2][0] == 'L';
            std::istringstream parts(field[5]);
            for (std::string part; parts >> part;) {
                if (part == "<compat>")
                    character.compatibility = true;
                else if (part[0] == '<')
                    break;
                else
                    character.decomposition.push_back(hexNumber(part));
            }
        }
        std::ifstream scripts(scriptsPath);
        for (std::string line; std::getline(scripts, line);) {
            std::istringstream fields(line.substr(0, line.find('#')));
            std::string codes, separator, script;
            if (!(fields >> codes >> separator >> script)) continue;
            size_t dots = codes.find("..");
            uint32_t first = hexNumber(codes);
            scripts_.push_back({first, dots == std::string::npos ? first : hexNumber(codes.substr(dots + 2)), script});
        }
    }

    const std::map<uint32_t, Character>& characters() const { return characters_; }

    // A letter of its own that the tool would draw as another: its
    // decomposition is a compatibility mapping onto one other letter of its
    // script (long s onto s, the Greek symbol forms onto their letters), or
    // leads through such a character (long s with dot above).
    bool isVariantLetter(uint32_t code) const {
        auto found = characters_.find(code);
        if (found == characters_.end()) return false;
        const Character& character = found->second;
        if (character.compatibility && character.decomposition.size() == 1) {
            uint32_t target = character.decomposition[0];
            auto letter = characters_.find(target);
            if (letter != characters_.end() && letter->second.letter && scriptOf(code) == scriptOf(target)) return true;
        }
        return std::any_of(character.decomposition.begin(), character.decomposition.end(),
                           [this](uint32_t part) { return isVariantLetter(part); });
    }

private:
    std::string scriptOf(uint32_t code) const {
        for (const ScriptRange& range : scripts_)
            if (range.first <= code && code <= range.last) return range.script;
        return "Unknown";
    }

    std::map<uint32_t, Character> characters_;
    std::vector<ScriptRange> scripts_;
};

// The range that holds the code point, or none; the ranges ascend without
// overlap (checked below), so it is the one the tool's cursor stops on.
const UnicodeRange* rangeOf(const UnicodeRangeList& ranges, uint32_t code) {
    for (const auto& range : ranges)
        if (range->compare(code) == 0) return range.get();
    return nullptr;
}

bool built(const UnicodeRangeList& ranges, uint32_t code) {
    const UnicodeRange* range = rangeOf(ranges, code);
    return range && !range->script().isZero();
}

TEST(DefaultUnicodeRanges, AscendWithoutOverlap) {
    UnicodeRangeList ranges = defaultRanges();
    int64_t previousLast = -1;
    for (const auto& range : ranges) {
        EXPECT_LE(range->first(), range->last());
        EXPECT_GT(int64_t(range->first()), previousLast) << std::hex << range->first();
        previousLast = range->last();
    }
}

TEST(DefaultUnicodeRanges, LeaveOutVariantLettersAndNothingElseWithThem) {
    for (const char* path : {unicodeDataPath, scriptsPath})
        if (!std::ifstream(path)) GTEST_SKIP() << path << " is not installed";
    UnicodeDatabase database;
    UnicodeRangeList ranges = defaultRanges();

    struct Case {
        uint32_t code;
        bool variant;
    } cases[] = {
        {0x017F, true},   // long s: <compat> s
        {0x1E9B, true},   // long s with dot above: long s, dot above
        {0x03D2, true},   // upsilon with hook symbol: <compat> capital upsilon
        {0x03D3, true},   // upsilon with acute and hook symbol: through the one above
        {0x03F9, true},   // capital lunate sigma: <compat> capital sigma
        {0x00B5, false},  // micro sign, of no script: <compat> Greek mu
        {0x00A8, false},  // diaeresis: <compat> space, combining diaeresis
        {0x0133, false},  // ligature ij: <compat> i j
        {0x0149, false},  // n preceded by apostrophe
        {0x01C4, false},  // capital DZ with caron
        {0x1E9A, false},  // a with right half ring
        {0x1FEE, false},  // dialytika and oxia: canonical, spacing diaeresis, acute
    };
    for (const Case& c : cases) {
        EXPECT_EQ(database.isVariantLetter(c.code), c.variant) << std::hex << c.code;
        EXPECT_EQ(built(ranges, c.code), !c.variant) << std::hex << c.code;
    }

    for (const auto& [code, character] : database.characters()) {
        if (character.decomposition.empty() || !database.isVariantLetter(code)) continue;
        const UnicodeRange* range = rangeOf(ranges, code);
        if (!range) continue;
        EXPECT_TRUE(range->script().isZero()) << std::hex << code << " is built";
        // The range that leaves it out leaves out no other decomposition.
        for (uint32_t other = range->first(); other <= range->last(); ++other) {
            auto found = database.characters().find(other);
            if (found != database.characters().end() && !found->second.decomposition.empty()) {
                EXPECT_TRUE(database.isVariantLetter(other)) << std::hex << other << " left out with " << code;
            }
        }
    }
}

}  // namespace
