#include "support/font_builder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

Bytes FontBuilder::build(uint32_t sfntVersion) const {
    uint16_t numTables = static_cast<uint16_t>(tables_.size());
    Bytes file;
    file.u32(sfntVersion).u16(numTables).u16(0).u16(0).u16(0);
    uint32_t offset = 12 + 16u * numTables;
    for (const auto& [tag, bytes] : tables_) {
        file.tag(tag.c_str()).u32(0).u32(offset).u32(static_cast<uint32_t>(bytes.size()));
        offset += (static_cast<uint32_t>(bytes.size()) + 3) & ~3u;
    }
    for (const auto& [tag, bytes] : tables_) {
        file.append(bytes);
        file.zeros((4 - bytes.size() % 4) % 4);
    }
    return file;
}

std::string FontBuilder::write(const std::string& name, uint32_t sfntVersion) const {
    std::string path = temporaryDirectory() + "/" + name;
    writeFile(path, build(sfntVersion).data());
    return path;
}

std::string temporaryDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/quilvane-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
    return pattern;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream stream(path, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!stream) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
