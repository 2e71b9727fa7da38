/*
 * Reads the semicolon-separated character file once, line by line, into three lookup tables keyed
 * by code point, which the const queries then consult. Only characters with something to tell are
 * stored, so a missing entry is itself an answer: class 0, not a capital, or an empty name.
 */
#include "tool/character_classes.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Copies the name word by word, so "AND" is dropped only as a whole word. The last word has no
// space after it and ends at the end of the name: "GREEK DIALYTIKA TONOS" gives "dialytikatonos".
util::shared_string glyphNameOf(const std::string& characterName) {
    std::string name;
    size_t start = characterName.rfind("GREEK ", 0) == 0 ? 6 : 0;
    while (start < characterName.size()) {
        size_t end = characterName.find(' ', start);
        if (end == std::string::npos) end = characterName.size();
        std::string word = characterName.substr(start, end - start);
        if (word != "AND")
            for (char c : word) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        start = end + 1;
    }
    return util::shared_string(name.c_str());
}

}  // namespace

CharacterClasses CharacterClasses::read(const util::shared_string& fileName) {
    CharacterClasses result;
    // A file that cannot be opened fails the first getline, so the result is empty and no error is
    // raised.
    std::ifstream file(std::string(fileName.data(), fileName.length()));
    std::string line;
    while (std::getline(file, line)) {
        // code;name;category;combining class;...
        size_t first = line.find(';');
        // A missing semicolon carries npos on to third, and the line is skipped.
        size_t second = first == std::string::npos ? first : line.find(';', first + 1);
        size_t third = second == std::string::npos ? second : line.find(';', second + 1);
        if (third == std::string::npos) continue;
        // strtoul stops at the semicolon: "0301;COMBINING ACUTE ACCENT;Mn;230;" gives 0x301 here
        // and 230 below.
        uint32_t codePoint = static_cast<uint32_t>(std::strtoul(line.c_str(), nullptr, 16));
        unsigned long combiningClass = std::strtoul(line.c_str() + third + 1, nullptr, 10);
        // The upper bound keeps the cast to uint8_t from wrapping.
        if (combiningClass != 0 && combiningClass < 256)
            result.combining[codePoint] = static_cast<uint8_t>(combiningClass);
        if (line.compare(second + 1, third - second - 1, "Lu") == 0) result.capitals.insert(codePoint);
        bool greek = (codePoint >= 0x0370 && codePoint <= 0x03FF) || (codePoint >= 0x1F00 && codePoint <= 0x1FFF);
        if (greek || line.compare(second + 1, third - second - 1, "Sk") == 0)
            result.characterGlyphNames[codePoint] = glyphNameOf(line.substr(first + 1, second - first - 1));
    }
    return result;
}

uint8_t CharacterClasses::combiningClass(uint32_t codePoint) const {
    auto found = combining.find(codePoint);
    return found == combining.end() ? 0 : found->second;
}

util::shared_string CharacterClasses::characterGlyphName(uint32_t codePoint) const {
    auto found = characterGlyphNames.find(codePoint);
    return found == characterGlyphNames.end() ? util::shared_string() : found->second;
}

// Classes not listed give false, among them 0 and 230 (above).
bool CharacterClasses::goesBelow(uint8_t combiningClass) {
    switch (combiningClass) {
        case 202:  // attached below
        case 218:  // below left
        case 220:  // below
        case 222:  // below right
        case 233:  // double below
        case 240:  // iota subscript
            return true;
        default:
            return false;
    }
}
