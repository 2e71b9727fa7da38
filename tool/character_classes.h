#ifndef TOOL_CHARACTER_CLASSES_H
#define TOOL_CHARACTER_CLASSES_H

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "util/shared_string.h"

// What the designed placement asks of "UnicodeData.txt": the combining
// classes that are not 0, the capital letters (general category Lu), and
// the names of the modifier symbols (Sk, the spacing accents among them)
// and of the Greek characters.
class CharacterClasses {
public:
    static CharacterClasses read(const util::shared_string& fileName);
    uint8_t combiningClass(uint32_t codePoint) const;
    bool isCapital(uint32_t codePoint) const { return capitals.count(codePoint) != 0; }
    // The glyph name of a modifier symbol or a Greek character made of its
    // character name, as fonts without glyphlist.txt names for them name
    // their spacing accents and the prosgegrammeni: the words in lower case,
    // joined, without "AND" and the script's name (GREEK PSILI AND OXIA:
    // psilioxia); empty for other characters.
    util::shared_string characterGlyphName(uint32_t codePoint) const;

    // Whether a mark of the combining class (UAX #44) goes below its base.
    static bool goesBelow(uint8_t combiningClass);

    std::unordered_map<uint32_t, uint8_t> combining;
    std::unordered_set<uint32_t> capitals;
    std::unordered_map<uint32_t, util::shared_string> characterGlyphNames;
};

#endif
