/*
 * Writes a layout table that holds scripts and language systems but no features or lookups. The
 * sizes are summed first, because the header and the script records need offsets to parts that
 * follow; the parts are then written in the order the sums assume. scriptSize and writeScript have
 * to agree byte for byte, or the offsets of later scripts point wrong.
 */
#include "opentype/layout/scripts_only_table.h"

#include <algorithm>

#include "opentype/core/exception.h"

namespace OpenType {

namespace {

constexpr uint32_t version10 = 0x00010000;
constexpr uint16_t noFeature = 0xFFFF;
constexpr uint16_t scriptListOffset = 10;
constexpr uint16_t langSysSize = 6;

void writeEmptyLangSys(DataWriter& writer) {
    writer.writeUInt16(0);
    writer.writeUInt16(noFeature);
    writer.writeUInt16(0);
}

bool isDefault(const Tag& language) { return language == Tag("DFLT"); }

uint16_t recordCount(const ScriptLanguages& script) {
    return static_cast<uint16_t>(script.languages.size() -
                                 std::count_if(script.languages.begin(), script.languages.end(), isDefault));
}

// A 4-byte header, 6 bytes for each tagged record and 6 for each language system: DFLT and one
// other give 4 + 6 + 12 = 22.
uint32_t scriptSize(const ScriptLanguages& script) {
    return 4 + 6 * uint32_t(recordCount(script)) + langSysSize * uint32_t(script.languages.size());
}

// The script table, its language systems right behind it.
void writeScript(DataWriter& writer, const ScriptLanguages& script) {
    uint16_t records = recordCount(script);
    bool hasDefault = records != script.languages.size();
    uint32_t offset = 4 + 6 * records;
    // With DFLT and one other language, the default system lies at 10 and the other at 16; 0
    // stands for no default.
    writer.writeUInt16(hasDefault ? static_cast<uint16_t>(offset) : 0);
    if (hasDefault) offset += langSysSize;
    writer.writeUInt16(records);
    for (const Tag& language : script.languages) {
        if (isDefault(language)) continue;
        writer.writeTag(language);
        writer.writeUInt16(static_cast<uint16_t>(offset));
        offset += langSysSize;
    }
    // The systems are all identical, so their order need not match the records.
    for (size_t i = 0; i < script.languages.size(); ++i) writeEmptyLangSys(writer);
}

}  // namespace

BlockPtr encodeScriptsOnlyTable(const std::vector<ScriptLanguages>& scripts) {
    ErrorContext context("making a layout table of the scripts");
    uint32_t scriptListSize = 2 + 6 * uint32_t(scripts.size());
    for (const ScriptLanguages& script : scripts) scriptListSize += scriptSize(script);
    // The 4 bytes are the counts of the empty feature and lookup lists. Passing this test keeps
    // the 16-bit casts below lossless.
    if (scriptListOffset + scriptListSize + 4 > UINT16_MAX) throw Exception("The script list would not fit");
    auto block = util::make_counted<MemoryBlock>();
    DataWriter writer(block);
    writer.writeUInt32(version10);
    auto featureListOffset = static_cast<uint16_t>(scriptListOffset + scriptListSize);
    writer.writeUInt16(scriptListOffset);
    writer.writeUInt16(featureListOffset);
    writer.writeUInt16(featureListOffset + 2);
    writer.writeUInt16(static_cast<uint16_t>(scripts.size()));
    // Script offsets count from the start of the script list, not of the table.
    uint32_t offset = 2 + 6 * uint32_t(scripts.size());
    for (const ScriptLanguages& script : scripts) {
        writer.writeTag(script.script);
        writer.writeUInt16(static_cast<uint16_t>(offset));
        offset += scriptSize(script);
    }
    for (const ScriptLanguages& script : scripts) writeScript(writer, script);
    writer.writeUInt16(0);
    writer.writeUInt16(0);
    return block;
}

}  // namespace OpenType
