#ifndef TESTS_SUPPORT_LAYOUT_TABLE_BYTES_H
#define TESTS_SUPPORT_LAYOUT_TABLE_BYTES_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/bytes.h"

namespace testing_support {

// A structure whose 16-bit offsets, counted from its own start, point at
// structures laid out after its fixed fields, in the order given:
// OffsetBytes().u16(1).offset(coverage).i16(-3).bytes().
class OffsetBytes {
public:
    OffsetBytes& u16(uint32_t value) {
        fixed_.u16(value);
        return *this;
    }
    OffsetBytes& tag(const std::string& tag) {
        fixed_.tag(tag.c_str());
        return *this;
    }
    OffsetBytes& offset(const Bytes& target) {
        targets_.emplace_back(fixed_.size(), target);
        fixed_.u16(0);
        return *this;
    }
    Bytes bytes() const {
        Bytes result = fixed_;
        for (const auto& [position, target] : targets_) {
            result.patch16(position, static_cast<uint32_t>(result.size()));
            result.append(target);
        }
        return result;
    }

private:
    Bytes fixed_;
    std::vector<std::pair<size_t, Bytes>> targets_;
};

// A format 1 coverage table.
inline Bytes coverageBytes(const std::vector<uint16_t>& glyphs) {
    Bytes bytes = Bytes().u16(1).u16(static_cast<uint32_t>(glyphs.size()));
    for (uint16_t glyph : glyphs) bytes.u16(glyph);
    return bytes;
}

struct LangSysBytes {
    std::vector<uint16_t> features;
    uint16_t requiredFeature = 0xFFFF;
};

struct ScriptBytes {
    std::string tag;
    std::optional<LangSysBytes> defaultLangSys;
    std::vector<std::pair<std::string, LangSysBytes>> langSystems;
};

struct FeatureBytes {
    std::string tag;
    std::vector<uint16_t> lookups;
};

struct LookupBytes {
    uint16_t type;
    uint16_t flag;
    std::vector<Bytes> subtables;
    // Written after the subtable offsets when given (flag bit 0x0010).
    std::optional<uint16_t> markFilteringSet = std::nullopt;
};

inline Bytes langSysBytes(const LangSysBytes& langSys) {
    Bytes bytes = Bytes().u16(0).u16(langSys.requiredFeature).u16(static_cast<uint32_t>(langSys.features.size()));
    for (uint16_t feature : langSys.features) bytes.u16(feature);
    return bytes;
}

inline Bytes scriptBytes(const ScriptBytes& script) {
    OffsetBytes bytes;
    if (script.defaultLangSys)
        bytes.offset(langSysBytes(*script.defaultLangSys));
    else
        bytes.u16(0);
    bytes.u16(static_cast<uint32_t>(script.langSystems.size()));
    for (const auto& [tag, langSys] : script.langSystems) bytes.tag(tag).offset(langSysBytes(langSys));
    return bytes.bytes();
}

inline Bytes lookupBytes(const LookupBytes& lookup) {
    OffsetBytes bytes;
    bytes.u16(lookup.type).u16(lookup.flag).u16(static_cast<uint32_t>(lookup.subtables.size()));
    for (const Bytes& subtable : lookup.subtables) bytes.offset(subtable);
    if (lookup.markFilteringSet) bytes.u16(*lookup.markFilteringSet);
    return bytes.bytes();
}

// A 'GSUB' or 'GPOS' table: header, ScriptList, FeatureList and LookupList.
// Version 1.1 adds a 32-bit offset to featureVariations, which follows the
// lists; without them the offset is 0.
inline Bytes layoutTableBytes(const std::vector<ScriptBytes>& scripts, const std::vector<FeatureBytes>& features,
                              const std::vector<LookupBytes>& lookups, uint32_t version = 0x00010000,
                              const Bytes& featureVariations = Bytes()) {
    OffsetBytes scriptList;
    scriptList.u16(static_cast<uint32_t>(scripts.size()));
    for (const ScriptBytes& script : scripts) scriptList.tag(script.tag).offset(scriptBytes(script));
    OffsetBytes featureList;
    featureList.u16(static_cast<uint32_t>(features.size()));
    for (const FeatureBytes& feature : features) {
        Bytes featureTable = Bytes().u16(0).u16(static_cast<uint32_t>(feature.lookups.size()));
        for (uint16_t lookup : feature.lookups) featureTable.u16(lookup);
        featureList.tag(feature.tag).offset(featureTable);
    }
    OffsetBytes lookupList;
    lookupList.u16(static_cast<uint32_t>(lookups.size()));
    for (const LookupBytes& lookup : lookups) lookupList.offset(lookupBytes(lookup));
    bool hasVariations = version == 0x00010001;
    uint32_t headerSize = hasVariations ? 14 : 10;
    Bytes header = Bytes().u32(version);
    Bytes lists = scriptList.bytes();
    uint32_t featureOffset = headerSize + static_cast<uint32_t>(lists.size());
    lists.append(featureList.bytes());
    uint32_t lookupOffset = headerSize + static_cast<uint32_t>(lists.size());
    lists.append(lookupList.bytes());
    header.u16(headerSize).u16(featureOffset).u16(lookupOffset);
    if (hasVariations) header.u32(featureVariations.size() != 0 ? headerSize + static_cast<uint32_t>(lists.size()) : 0);
    return header.append(lists).append(featureVariations);
}

// The common case: script 'latn' whose default language system lists every
// feature, in order.
inline Bytes layoutTableBytes(const std::vector<FeatureBytes>& features, const std::vector<LookupBytes>& lookups) {
    LangSysBytes langSys;
    for (uint16_t i = 0; i < features.size(); ++i) langSys.features.push_back(i);
    return layoutTableBytes({{"latn", langSys, {}}}, features, lookups);
}

// A table whose feature 'test' on 'latn' runs `lookups` lookups that all are
// one lookup of `type` and `flag`, whose `subtables` subtables all are one:
// every offset of the lookup list, and every offset of that lookup, points at
// the same bytes.
inline Bytes sharedOffsetsTable(uint16_t lookups, uint16_t type, uint16_t subtables, const Bytes& subtable,
                                uint16_t flag = 0) {
    std::vector<uint16_t> indices;
    for (uint16_t i = 0; i < lookups; ++i) indices.push_back(i);
    Bytes lists = layoutTableBytes({{"test", indices}}, {});
    uint32_t lookupListOffset = uint32_t(lists.data()[8]) << 8 | lists.data()[9];
    Bytes table;
    for (uint32_t i = 0; i < lookupListOffset; ++i) table.u8(lists.data()[i]);
    table.u16(lookups);
    for (uint16_t i = 0; i < lookups; ++i) table.u16(2 + 2u * lookups);
    table.u16(type).u16(flag).u16(subtables);
    for (uint16_t i = 0; i < subtables; ++i) table.u16(6 + 2u * subtables);
    return table.append(subtable);
}

struct LookupRecordBytes {
    uint16_t sequenceIndex;
    uint16_t lookupListIndex;
};

inline void appendRecords(OffsetBytes& bytes, const std::vector<LookupRecordBytes>& records) {
    for (const LookupRecordBytes& record : records) bytes.u16(record.sequenceIndex).u16(record.lookupListIndex);
}

inline void appendCoverages(OffsetBytes& bytes, const std::vector<std::vector<uint16_t>>& coverages) {
    for (const auto& glyphs : coverages) bytes.offset(coverageBytes(glyphs));
}

// Context format 3: one coverage per input glyph.
inline Bytes contextFormat3Bytes(const std::vector<std::vector<uint16_t>>& input,
                                 const std::vector<LookupRecordBytes>& records) {
    OffsetBytes bytes;
    bytes.u16(3).u16(static_cast<uint32_t>(input.size())).u16(static_cast<uint32_t>(records.size()));
    appendCoverages(bytes, input);
    appendRecords(bytes, records);
    return bytes.bytes();
}

// Chaining context format 3; backtrack coverages nearest glyph first.
inline Bytes chainingContextFormat3Bytes(const std::vector<std::vector<uint16_t>>& backtrack,
                                         const std::vector<std::vector<uint16_t>>& input,
                                         const std::vector<std::vector<uint16_t>>& lookahead,
                                         const std::vector<LookupRecordBytes>& records) {
    OffsetBytes bytes;
    bytes.u16(3);
    for (const auto* coverages : {&backtrack, &input, &lookahead}) {
        bytes.u16(static_cast<uint32_t>(coverages->size()));
        appendCoverages(bytes, *coverages);
    }
    bytes.u16(static_cast<uint32_t>(records.size()));
    appendRecords(bytes, records);
    return bytes.bytes();
}

// An extension subtable (format 1) holding a subtable of lookup type type.
inline Bytes extensionBytes(uint16_t type, const Bytes& subtable) {
    return Bytes().u16(1).u16(type).u32(8).append(subtable);
}

// A rule of context or chaining context formats 1 and 2: glyphs (format 1)
// or classes (format 2); the input includes its first glyph, the backtrack
// is nearest first.
struct SequenceRuleBytes {
    std::vector<uint16_t> input;
    std::vector<LookupRecordBytes> records;
    std::vector<uint16_t> backtrack = {};
    std::vector<uint16_t> lookahead = {};
};

inline void appendValues(Bytes& bytes, const std::vector<uint16_t>& values, size_t from = 0) {
    for (size_t i = from; i < values.size(); ++i) bytes.u16(values[i]);
}

inline Bytes sequenceRuleBytes(bool chaining, const SequenceRuleBytes& rule) {
    Bytes bytes;
    uint32_t inputCount = static_cast<uint32_t>(rule.input.size());
    uint32_t recordCount = static_cast<uint32_t>(rule.records.size());
    if (chaining) {
        bytes.u16(static_cast<uint32_t>(rule.backtrack.size()));
        appendValues(bytes, rule.backtrack);
        bytes.u16(inputCount);
        appendValues(bytes, rule.input, 1);
        bytes.u16(static_cast<uint32_t>(rule.lookahead.size()));
        appendValues(bytes, rule.lookahead);
        bytes.u16(recordCount);
    } else {
        bytes.u16(inputCount).u16(recordCount);
        appendValues(bytes, rule.input, 1);
    }
    for (const LookupRecordBytes& record : rule.records) bytes.u16(record.sequenceIndex).u16(record.lookupListIndex);
    return bytes;
}

// Rule sets in order; an empty one is written as offset 0.
inline void appendRuleSets(OffsetBytes& bytes, bool chaining, const std::vector<std::vector<SequenceRuleBytes>>& sets) {
    bytes.u16(static_cast<uint32_t>(sets.size()));
    for (const auto& rules : sets) {
        if (rules.empty()) {
            bytes.u16(0);
            continue;
        }
        OffsetBytes set;
        set.u16(static_cast<uint32_t>(rules.size()));
        for (const SequenceRuleBytes& rule : rules) set.offset(sequenceRuleBytes(chaining, rule));
        bytes.offset(set.bytes());
    }
}

// Context (chaining false) or chaining context format 1: one rule set per
// covered glyph, in glyph order.
inline Bytes glyphContextBytes(bool chaining, const std::map<uint16_t, std::vector<SequenceRuleBytes>>& sets) {
    std::vector<uint16_t> covered;
    std::vector<std::vector<SequenceRuleBytes>> ordered;
    for (const auto& entry : sets) {
        covered.push_back(entry.first);
        ordered.push_back(entry.second);
    }
    OffsetBytes bytes;
    bytes.u16(1).offset(coverageBytes(covered));
    appendRuleSets(bytes, chaining, ordered);
    return bytes.bytes();
}

// The class definitions of a format 2 subtable; an empty one is written as
// offset 0. Plain context subtables have the input classes only.
struct ContextClassesBytes {
    Bytes input;
    Bytes backtrack = {};
    Bytes lookahead = {};
};

inline void appendClassDef(OffsetBytes& bytes, const Bytes& classDef) {
    if (classDef.size() == 0)
        bytes.u16(0);
    else
        bytes.offset(classDef);
}

// Context or chaining context format 2: one rule set per input class.
inline Bytes classContextBytes(bool chaining, const std::vector<uint16_t>& covered, const ContextClassesBytes& classes,
                               const std::vector<std::vector<SequenceRuleBytes>>& setsByClass) {
    OffsetBytes bytes;
    bytes.u16(2).offset(coverageBytes(covered));
    if (chaining) appendClassDef(bytes, classes.backtrack);
    appendClassDef(bytes, classes.input);
    if (chaining) appendClassDef(bytes, classes.lookahead);
    appendRuleSets(bytes, chaining, setsByClass);
    return bytes.bytes();
}

}  // namespace testing_support

#endif
