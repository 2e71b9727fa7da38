#include "tool/character_classes.h"

#include <cstdlib>
#include <fstream>
#include <string>

CharacterClasses CharacterClasses::read(const util::shared_string& fileName) {
    CharacterClasses result;
    std::ifstream file(std::string(fileName.data(), fileName.length()));
    std::string line;
    while (std::getline(file, line)) {
        // code;name;category;combining class;...
        size_t first = line.find(';');
        size_t second = first == std::string::npos ? first : line.find(';', first + 1);
        size_t third = second == std::string::npos ? second : line.find(';', second + 1);
        if (third == std::string::npos) continue;
        uint32_t codePoint = static_cast<uint32_t>(std::strtoul(line.c_str(), nullptr, 16));
        unsigned long combiningClass = std::strtoul(line.c_str() + third + 1, nullptr, 10);
        if (combiningClass != 0 && combiningClass < 256)
            result.combining[codePoint] = static_cast<uint8_t>(combiningClass);
        if (line.compare(second + 1, third - second - 1, "Lu") == 0) result.capitals.insert(codePoint);
    }
    return result;
}

uint8_t CharacterClasses::combiningClass(uint32_t codePoint) const {
    auto found = combining.find(codePoint);
    return found == combining.end() ? 0 : found->second;
}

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
