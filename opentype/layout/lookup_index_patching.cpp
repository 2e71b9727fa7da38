/*
 * Finds the subtables of a lookup and raises by one the lookup indices that context rules hold
 * from a given index on. lookupSubtables resolves extension subtables into places;
 * patchLookupIndices hands the context ones to a single Patcher, which descends from subtable to
 * rule set to rule to lookup records. It reads from the unchanged table and writes into the copy.
 * The visited offsets and the budget of reads are shared by the whole walk and bound the work when
 * structures overlap.
 */
#include "opentype/layout/lookup_index_patching.h"

#include <algorithm>
#include <unordered_set>

#include "opentype/core/exception.h"
#include "opentype/core/limits.h"

namespace OpenType {

namespace {

constexpr uint16_t extensionFormat = 1;

// Walks the context subtables of one table, rewriting each lookup record once.
class Patcher {
public:
    Patcher(const BlockPtr& table, const BlockPtr& copy, uint32_t start, uint16_t inserted)
        : table_(table),
          copy_(copy),
          start_(start),
          inserted_(inserted),
          reads_(std::max<uint64_t>(limits::minLayoutWalkReads,
                                    uint64_t(limits::layoutWalkReadsPerByte) * table->length())) {}

    void subtable(const SubtablePlace& place, const LookupKinds& kinds) {
        if (!firstVisit(place.offset)) return;
        DataPointer data(table_, place.offset);
        uint16_t format = data.readUInt16();
        bool chaining = place.type == kinds.chainingContext;
        if (format == 3) {
            chaining ? chainingFormat3(data) : contextFormat3(data);
        } else if (format == 1 || format == 2) {
            // data already stands behind the format field, while rule set offsets count from the
            // subtable's start, so a fresh pointer is passed. Subtables of formats other than 1 to
            // 3 are left as they are.
            ruleSets(DataPointer(table_, place.offset), format, chaining);
        }
    }

private:
    // Marks where a structure starts; false when it was walked before.
    bool firstVisit(uint32_t offset) { return visited_.insert(offset).second; }

    // Counts count reads against the budget of the walk.
    void chargeSteps(uint32_t count) {
        // Tested before subtracting, since reads_ is unsigned and would wrap to a huge budget.
        if (count > reads_) throw Exception("Context rules overlap beyond the table's size");
        reads_ -= count;
    }

    // The coverage (and class definitions) come before the rule set offsets.
    void ruleSets(DataPointer subtable, uint16_t format, bool chaining) {
        DataPointer fields = subtable + 4;
        // Behind the format and the coverage offset, format 2 holds one class definition offset,
        // or three when chaining: the count is then at byte 6 or 10.
        if (format == 2) fields += chaining ? 6 : 2;
        uint16_t count = fields.readUInt16();
        chargeSteps(count);
        for (uint16_t i = 0; i < count; ++i) {
            uint16_t offset = fields.readUInt16();
            if (offset != 0) ruleSet(subtable + offset, chaining);
        }
    }

    void ruleSet(DataPointer set, bool chaining) {
        if (!firstVisit(set.offset())) return;
        DataPointer fields = set;
        uint16_t count = fields.readUInt16();
        chargeSteps(count);
        for (uint16_t i = 0; i < count; ++i) {
            DataPointer rule = set + fields.readUInt16();
            if (firstVisit(rule.offset())) chaining ? chainedRule(rule) : contextRule(rule);
        }
    }

    void contextRule(DataPointer rule) {
        uint16_t glyphCount = rule.readUInt16();
        uint16_t recordCount = rule.readUInt16();
        // The first glyph is not stored: a glyphCount of 3 leaves 2 values, 4 bytes, to skip.
        // Without the test a count of 0 would wrap to a huge step.
        if (glyphCount > 0) rule += 2u * (glyphCount - 1);
        records(rule, recordCount);
    }

    void chainedRule(DataPointer rule) {
        // The read moves rule past the count before the step is added, so rule ends behind the
        // backtrack values.
        rule += 2u * rule.readUInt16();
        uint16_t inputCount = rule.readUInt16();
        if (inputCount > 0) rule += 2u * (inputCount - 1);
        rule += 2u * rule.readUInt16();
        uint16_t recordCount = rule.readUInt16();
        records(rule, recordCount);
    }

    void contextFormat3(DataPointer data) {
        uint16_t glyphCount = data.readUInt16();
        uint16_t recordCount = data.readUInt16();
        records(data + 2u * glyphCount, recordCount);
    }

    void chainingFormat3(DataPointer data) {
        for (int sequence = 0; sequence < 3; ++sequence) data += 2u * data.readUInt16();
        uint16_t recordCount = data.readUInt16();
        records(data, recordCount);
    }

    // Each record: sequenceIndex, then the lookup index.
    // An index of 0xFFFF names no lookup and stays.
    void records(DataPointer data, uint16_t count) {
        chargeSteps(count);
        for (uint16_t i = 0; i < count; ++i) {
            data.readUInt16();
            uint32_t at = data.offset();
            uint16_t index = data.readUInt16();
            // With inserted_ 5, index 4 stays and 5 becomes 6. The value compared is the one in
            // table_, so a record reached through two overlapping rules gets 6 twice, not 7.
            if (index >= inserted_ && index != 0xFFFF) {
                // at counts from the start of the table, the copy from start_: with start_ 100, an
                // index at 130 goes to byte 30. Records must not lie before start_.
                DataWriter writer(DataPointer(copy_, at - start_));
                writer.writeUInt16(static_cast<uint16_t>(index + 1));
            }
        }
    }

    BlockPtr table_;
    BlockPtr copy_;
    uint32_t start_;
    uint16_t inserted_;
    uint64_t reads_;
    std::unordered_set<uint32_t> visited_;
};

}  // namespace

std::vector<SubtablePlace> lookupSubtables(const BlockPtr& table, uint32_t lookupOffset, const LookupKinds& kinds) {
    DataPointer lookup(table, lookupOffset);
    uint16_t type = lookup.readUInt16();
    lookup.readUInt16();  // lookupFlag
    uint16_t count = lookup.readUInt16();
    std::vector<SubtablePlace> places;
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t offset = lookupOffset + lookup.readUInt16();
        if (type != kinds.extension) {
            places.push_back({type, offset});
            continue;
        }
        // The 32-bit offset counts from the extension subtable itself: a lookup at 100 with
        // subtable offset 8 and extension offset 32 gives 140.
        DataPointer extension(table, offset);
        if (extension.readUInt16() != extensionFormat) throw Exception("Unknown extension subtable format");
        uint16_t extendedType = extension.readUInt16();
        // This makes one step enough: no returned place has the extension type.
        if (extendedType == kinds.extension) throw Exception("Extension subtable of an extension type");
        places.push_back({extendedType, offset + extension.readUInt32()});
    }
    return places;
}

void patchLookupIndices(const BlockPtr& table, const BlockPtr& copy, uint32_t start,
                        const std::vector<SubtablePlace>& subtables, const LookupKinds& kinds, uint16_t inserted) {
    Patcher patcher(table, copy, start, inserted);
    for (const SubtablePlace& place : subtables)
        if (place.type == kinds.context || place.type == kinds.chainingContext) patcher.subtable(place, kinds);
}

}  // namespace OpenType
