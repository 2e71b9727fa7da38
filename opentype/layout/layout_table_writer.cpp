/*
 * Writes a layout table again with added features and, if asked, one inserted lookup. The table is
 * first read into plain structures, then the new features are placed and the feature indices of
 * the language systems renumbered. The existing lookups are not taken apart: their bytes stay
 * together as one block in which only lookup indices change. The table is then packed in rounds;
 * when a 16-bit offset cannot reach its target, lookups go behind extension subtables, whose
 * offsets have 32 bits, and the next round packs everything again. Input that cannot be read or
 * laid out ends in an exception.
 */
#include "opentype/layout/layout_table_writer.h"

#include <algorithm>
#include <set>

#include "opentype/core/exception.h"
#include "opentype/core/limits.h"
#include "opentype/layout/lookup_index_patching.h"
#include "opentype/layout/packed_table.h"
#include "opentype/layout/record_reading.h"

namespace OpenType {

namespace {

constexpr uint32_t version10 = 0x00010000;
constexpr uint32_t version11 = 0x00010001;
// In the required-feature field of a language system this value means that there is none.
constexpr uint16_t noFeature = 0xFFFF;
// The lookup flag bit that says a mark filtering set follows the subtable offsets.
constexpr uint16_t useMarkFilteringSet = 0x0010;

// ---------------------------------------------------------------- the table as read

struct LangSysIn {
    uint16_t required = noFeature;
    std::vector<uint16_t> features;
};

struct ScriptIn {
    Tag tag;
    // Kept apart from the others because the file reaches it by an offset of its own, without a
    // tag.
    std::optional<LangSysIn> defaultLangSys;
    std::vector<std::pair<Tag, LangSysIn>> langSystems;
};

struct FeatureIn {
    Tag tag;
    // The feature parameters' bytes; empty when there are none.
    std::vector<uint8_t> params;
    // Lookup indices as read. They stay in the old numbering here and are renumbered only as a
    // feature is written.
    std::vector<uint16_t> lookups;
};

struct LookupIn {
    // Counted from the start of the table, not of the lookup list, so that it can be set against
    // the start of the kept bytes.
    uint32_t offset;
    uint16_t type;
    uint16_t flag;
    std::vector<uint16_t> subtableOffsets;
    uint16_t markFilteringSet;
};

struct SubstitutionIn {
    // Names the feature that the substitute replaces. The substitute's own tag stays empty, as the
    // record has only this index.
    uint16_t featureIndex;
    FeatureIn feature;
};

struct VariationIn {
    // Null when the record has no condition set: it then always applies.
    std::optional<std::vector<std::vector<uint8_t>>> conditions;
    // Null when the record's offset was 0, which is written back as 0; an empty list is written as
    // a table with a count of 0.
    std::optional<std::vector<SubstitutionIn>> substitutions;
    uint32_t substitutionVersion = 0x00010000;
};

struct FeatureVariationsIn {
    uint32_t version;
    std::vector<VariationIn> records;
};

struct TableIn {
    uint32_t version;
    std::vector<ScriptIn> scripts;
    // A feature's position here is the index by which language systems and feature variations name
    // it.
    std::vector<FeatureIn> features;
    std::vector<LookupIn> lookups;
    std::optional<FeatureVariationsIn> variations;
};

std::vector<uint8_t> bytesAt(DataPointer data, uint32_t count) {
    const uint8_t* bytes = data.readBytes(count);
    return std::vector<uint8_t>(bytes, bytes + count);
}

bool numbered(const Tag& tag, const char* prefix) {
    auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
    // Two letters and two digits: with the prefix "ss", the tag "ss07" matches and "ssty" does
    // not.
    return tag[0] == prefix[0] && tag[1] == prefix[1] && digit(tag[2]) && digit(tag[3]);
}

// The feature parameters whose length their tag gives; others cannot be
// copied without knowing where they end.
std::vector<uint8_t> featureParams(const Tag& tag, DataPointer params) {
    if (tag == Tag("size")) return bytesAt(params, 10);
    if (numbered(tag, "ss")) return bytesAt(params, 4);
    // A fixed part of 14 bytes, whose last field, at byte 12, counts the 3-byte characters after
    // it: a count of 2 gives 14 + 6 = 20 bytes.
    if (numbered(tag, "cv")) return bytesAt(params, 14 + 3u * (params + 12).readUInt16());
    throw Exception("Feature parameters of unknown length in feature '" + tag.text() + "'");
}

FeatureIn readFeature(const Tag& tag, DataPointer feature) {
    DataPointer fields = feature;
    uint16_t paramsOffset = fields.readUInt16();
    FeatureIn read{tag, {}, readCountedUInt16Array(fields)};
    // Offset 0 means no parameters. Otherwise the bytes are copied unchanged, and a tag of unknown
    // parameter length makes the whole rewriting fail.
    if (paramsOffset != 0) read.params = featureParams(tag, feature + paramsOffset);
    return read;
}

LangSysIn readLangSys(DataPointer data) {
    data.readUInt16();  // lookupOrderOffset, reserved
    LangSysIn langSys;
    langSys.required = data.readUInt16();
    langSys.features = readCountedUInt16Array(data);
    return langSys;
}

ScriptIn readScript(const Tag& tag, DataPointer script) {
    DataPointer fields = script;
    ScriptIn read{tag, {}, {}};
    if (uint16_t offset = fields.readUInt16()) read.defaultLangSys = readLangSys(script + offset);
    uint16_t count = fields.readUInt16();
    for (uint16_t i = 0; i < count; ++i) {
        // The tag is read in a statement of its own because the order in which function arguments
        // are evaluated is not fixed, and the tag comes before the offset in the record.
        Tag language = fields.readTag();
        read.langSystems.emplace_back(language, readLangSys(script + fields.readUInt16()));
    }
    return read;
}

// The tagged records of a list, each read by read(tag, pointer).
template <class T, class Read>
std::vector<T> readTaggedList(const BlockPtr& table, uint16_t offset, Read read) {
    std::vector<T> items;
    // The header gives offset 0 for a list that is absent; reading there would take the header
    // itself for a list.
    if (offset == 0) return items;
    DataPointer list(table, offset);
    DataPointer fields = list;
    uint16_t count = fields.readUInt16();
    reserveRecords(items, count, fields, 6);
    for (uint16_t i = 0; i < count; ++i) {
        Tag tag = fields.readTag();
        items.push_back(read(tag, list + fields.readUInt16()));
    }
    return items;
}

LookupIn readLookup(const BlockPtr& table, uint32_t offset) {
    DataPointer fields(table, offset);
    // Braces evaluate their initialisers from left to right, so the type is read before the flag,
    // as they stand in the file.
    LookupIn lookup{offset, fields.readUInt16(), fields.readUInt16(), {}, 0};
    // Reading the whole array also moves fields to the mark filtering set, which stands after it
    // when the flag announces one.
    lookup.subtableOffsets = readCountedUInt16Array(fields);
    if (lookup.flag & useMarkFilteringSet) lookup.markFilteringSet = fields.readUInt16();
    return lookup;
}

std::vector<LookupIn> readLookups(const BlockPtr& table, uint16_t offset) {
    std::vector<LookupIn> lookups;
    if (offset == 0) return lookups;
    DataPointer list(table, offset);
    for (uint16_t lookupOffset : readCountedUInt16Array(list))
        lookups.push_back(readLookup(table, offset + lookupOffset));
    return lookups;
}

// Conditions are kept as their bytes: format 1, an axis range, is the one
// whose length is known.
std::vector<std::vector<uint8_t>> readConditions(DataPointer set) {
    DataPointer fields = set;
    uint16_t count = fields.readUInt16();
    std::vector<std::vector<uint8_t>> conditions;
    for (uint16_t i = 0; i < count; ++i) {
        DataPointer condition = set + fields.readUInt32();
        // Reads the format through a copy of the pointer, so that condition still points at the
        // first of the 8 bytes copied next.
        if ((condition + 0).readUInt16() != 1) throw Exception("Unknown condition format");
        conditions.push_back(bytesAt(condition, 8));
    }
    return conditions;
}

std::vector<SubstitutionIn> readSubstitutions(DataPointer substitutions, uint32_t& version) {
    DataPointer fields = substitutions;
    version = fields.readUInt32();
    uint16_t count = fields.readUInt16();
    std::vector<SubstitutionIn> read;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t index = fields.readUInt16();
        // These offsets have 32 bits and count from the start of the substitution table.
        read.push_back({index, readFeature(Tag(), substitutions + fields.readUInt32())});
    }
    return read;
}

FeatureVariationsIn readFeatureVariations(DataPointer variations) {
    DataPointer fields = variations;
    FeatureVariationsIn read{fields.readUInt32(), {}};
    uint32_t count = fields.readUInt32();
    for (uint32_t i = 0; i < count; ++i) {
        VariationIn record;
        // Both offsets count from the start of the feature variations. A 0 leaves the member null,
        // which keeps an absent table apart from an empty one.
        if (uint32_t offset = fields.readUInt32()) record.conditions = readConditions(variations + offset);
        if (uint32_t offset = fields.readUInt32())
            record.substitutions = readSubstitutions(variations + offset, record.substitutionVersion);
        read.records.push_back(std::move(record));
    }
    return read;
}

TableIn readTable(const BlockPtr& table) {
    DataPointer header(table);
    TableIn read{header.readUInt32(), {}, {}, {}, {}};
    // Checked before anything else is read, since the version decides whether the header has a
    // fourth offset.
    if (read.version != version10 && read.version != version11)
        throw Exception("Unknown layout table version " + util::shared_string(read.version, 16));
    uint16_t scriptOffset = header.readUInt16();
    uint16_t featureOffset = header.readUInt16();
    uint16_t lookupOffset = header.readUInt16();
    read.scripts = readTaggedList<ScriptIn>(table, scriptOffset, readScript);
    read.features = readTaggedList<FeatureIn>(table, featureOffset, readFeature);
    read.lookups = readLookups(table, lookupOffset);
    if (read.version == version11)
        if (uint32_t offset = header.readUInt32()) read.variations = readFeatureVariations(DataPointer(table, offset));
    return read;
}

// ---------------------------------------------------------------- the additions applied

// Old feature and lookup indices to new ones; an index past the lists stays.
struct Renumbering {
    // Indexed by the old feature index; the value is the new one.
    std::vector<uint16_t> features;
    // Past every index when no lookup is inserted.
    uint32_t insertedLookup = 0x10000;

    uint16_t feature(uint16_t index) const { return index < features.size() ? features[index] : index; }
    // Indices from the inserted one on move up by one: with a lookup inserted at 3, 2 stays 2 and
    // 3 becomes 4. 0xFFFF is left alone because adding one would wrap it to 0.
    uint16_t lookup(uint16_t index) const {
        return index >= insertedLookup && index != 0xFFFF ? static_cast<uint16_t>(index + 1) : index;
    }
};

// Adding 7 to 2, 5, 9 gives 2, 5, 7, 9; adding 5 changes nothing, so a feature or lookup is not
// named twice.
void addSorted(std::vector<uint16_t>& indices, uint16_t index) {
    if (std::find(indices.begin(), indices.end(), index) != indices.end()) return;
    indices.insert(std::upper_bound(indices.begin(), indices.end(), index), index);
}

bool hasFeature(const std::vector<FeatureIn>& features, const LangSysIn& langSys, const Tag& tag) {
    // The bounds test also covers a language system without a required feature: a list has at most
    // 65535 features, so 0xFFFF is never below its size.
    auto tagged = [&](uint16_t index) { return index < features.size() && features[index].tag == tag; };
    return tagged(langSys.required) || std::any_of(langSys.features.begin(), langSys.features.end(), tagged);
}

template <class Visit>
void forEachLangSys(std::vector<ScriptIn>& scripts, Visit visit) {
    // Visits the default language system of a script before its tagged ones and passes each by
    // reference, so that visit can change it in place.
    for (ScriptIn& script : scripts) {
        if (script.defaultLangSys) visit(*script.defaultLangSys);
        for (auto& [tag, langSys] : script.langSystems) visit(langSys);
    }
}

// The lookups of a feature in new indices, with those added for its tag.
std::vector<uint16_t> featureLookups(const std::vector<uint16_t>& lookups, const Tag& tag,
                                     const LayoutAdditions& additions, const Renumbering& renumbering) {
    std::vector<uint16_t> renumbered;
    for (uint16_t index : lookups) renumbered.push_back(renumbering.lookup(index));
    // The added indices already count the inserted lookup, so they must not be renumbered. With a
    // lookup inserted at 2 and added here, the old 1, 4 become 1, 5 and then 1, 2, 5.
    for (const LayoutAdditions::Feature& added : additions.features)
        if (added.tag == tag)
            for (uint16_t index : added.lookups) addSorted(renumbered, index);
    return renumbered;
}

// The tags of the features to add: those that some language system lacks.
std::vector<Tag> missingFeatures(TableIn& table, const LayoutAdditions& additions) {
    std::vector<Tag> missing;
    for (const LayoutAdditions::Feature& feature : additions.features) {
        bool lacking = false;
        // One language system without the feature is enough. A table without any language systems
        // lacks nothing, and so gets no new feature records.
        forEachLangSys(table.scripts,
                       [&](LangSysIn& langSys) { lacking |= !hasFeature(table.features, langSys, feature.tag); });
        if (feature.addWhereMissing && lacking &&
            std::find(missing.begin(), missing.end(), feature.tag) == missing.end())
            missing.push_back(feature.tag);
    }
    return missing;
}

// The feature records with the new ones each before the first of a greater
// tag; oldIndex is -1 for a new one.
struct PlacedFeature {
    FeatureIn feature;
    int32_t oldIndex;
};

std::vector<PlacedFeature> placeFeatures(const std::vector<FeatureIn>& features, const std::vector<Tag>& added) {
    std::vector<PlacedFeature> placed;
    for (size_t i = 0; i < features.size(); ++i) placed.push_back({features[i], static_cast<int32_t>(i)});
    for (const Tag& tag : added) {
        // Stops at the first greater tag, so a new feature goes behind those with an equal or
        // lower one: liga added to kern, mark gives kern, liga, mark. The old features keep their
        // order among themselves.
        auto at =
            std::find_if(placed.begin(), placed.end(), [&](const PlacedFeature& f) { return tag < f.feature.tag; });
        placed.insert(at, {FeatureIn{tag, {}, {}}, -1});
    }
    // The count has to fit 16 bits, and with at most 65535 features the index 0xFFFF stays free to
    // mean none. The 16-bit loop counter in applyFeatureAdditions also relies on this to reach its
    // end.
    if (placed.size() > UINT16_MAX) throw Exception("Too many features");
    return placed;
}

// Adds the missing features' records and renumbers every feature index of
// the language systems, which take the new features they lack.
Renumbering applyFeatureAdditions(TableIn& table, const LayoutAdditions& additions) {
    // New features get their records here but no lookups; featureLookups supplies those by tag
    // when the feature is written.
    std::vector<Tag> added = missingFeatures(table, additions);
    std::vector<PlacedFeature> placed = placeFeatures(table.features, added);
    Renumbering renumbering;
    if (additions.lookup) renumbering.insertedLookup = additions.lookup->index;
    renumbering.features.resize(table.features.size());
    std::vector<uint16_t> addedIndex(added.size());
    for (uint16_t i = 0; i < placed.size(); ++i) {
        if (placed[i].oldIndex >= 0) renumbering.features[placed[i].oldIndex] = i;
        for (size_t a = 0; a < added.size(); ++a)
            if (placed[i].oldIndex < 0 && placed[i].feature.tag == added[a]) addedIndex[a] = i;
    }
    forEachLangSys(table.scripts, [&](LangSysIn& langSys) {
        std::vector<bool> lacking;
        // Has to come before the renumbering: hasFeature looks the indices up in the old feature
        // list.
        for (const Tag& tag : added) lacking.push_back(!hasFeature(table.features, langSys, tag));
        if (langSys.required != noFeature) langSys.required = renumbering.feature(langSys.required);
        for (uint16_t& index : langSys.features) index = renumbering.feature(index);
        for (size_t i = 0; i < added.size(); ++i)
            if (lacking[i]) addSorted(langSys.features, addedIndex[i]);
    });
    // The old list is replaced only now, since each language system visited above was tested
    // against it.
    table.features.clear();
    for (PlacedFeature& feature : placed) table.features.push_back(std::move(feature.feature));
    return renumbering;
}

// ---------------------------------------------------------------- laying the table out

using Id = PackedTable::Id;
using Builder = PackedTable::Builder;

// In file order: the header with the script and feature lists; the lookup
// list with the lookup tables written anew; the lookups as read; the new
// lookup's subtables once they go behind extension subtables; the feature
// variations, reached by a 32-bit offset.
enum Section : uint8_t { lists, lookupTables, keptLookups, farSubtables, variations };

// Packs the table as often as needed. What the rounds learn stays in moved_ and
// newBehindExtension_, while block ids belong to a single PackedTable and are set again by each
// pack. The additions are held by reference and must outlive the writer.
class TableWriter {
public:
    TableWriter(const BlockPtr& input, TableIn table, const LayoutAdditions& additions, const LookupKinds& kinds)
        : input_(input), table_(std::move(table)), additions_(additions), kinds_(kinds) {
        renumbering_ = applyFeatureAdditions(table_, additions_);
        keepLookups();
    }

    BlockPtr write() {
        // Each round moves the lookups that could not be reached; it ends at
        // a layout without overflow or at an overflow it cannot resolve.
        for (unsigned round = 0; round < limits::maxLayoutPackingRounds; ++round) {
            PackedTable packed = pack();
            std::vector<std::pair<Id, size_t>> overflows = packed.overflows();
            if (overflows.empty()) return packed.write();
            bool moved = false;
            // The |= calls resolve for each overflow, where || would stop at the first success, so
            // one round can move many lookups.
            for (const auto& [block, link] : overflows) moved |= resolve(block, link);
            // With nothing moved, the next round would pack the same blocks and overflow in the
            // same places.
            if (!moved) break;
        }
        throw cannotLayOut();
    }

private:
    static Exception cannotLayOut() { return Exception("Offsets do not fit the table's 16-bit fields"); }

    // The lookups and everything after the first of them, with the lookup
    // indices of their context rules moved.
    void keepLookups() {
        // Starts at the table's length, so a table without lookups keeps an empty block. Offsets
        // are unsigned and count from the lookup, so no subtable can lie before the first lookup,
        // and the bytes from there to the end hold them all.
        keptStart_ = static_cast<uint32_t>(input_->length());
        for (const LookupIn& lookup : table_.lookups) keptStart_ = std::min(keptStart_, lookup.offset);
        uint32_t length = input_->length() - keptStart_;
        kept_ = util::make_counted<MemoryBlock>(input_->data() + keptStart_, length);
        // Without an inserted lookup no index moves, and the bytes stay exactly as read.
        if (!additions_.lookup) return;
        for (const LookupIn& lookup : table_.lookups)
            patchLookupIndices(input_, kept_, keptStart_, lookupSubtables(input_, lookup.offset, kinds_), kinds_,
                               additions_.lookup->index);
    }

    // The new lookup's subtables are the bulk added in front: they move
    // behind extension subtables first. Returns whether anything moved.
    bool resolve(Id block, size_t link) {
        // Done once at most, at the first overflow of whatever kind; further overflows go on to
        // the tests below.
        if (!newBehindExtension_ && additions_.lookup && !additions_.lookup->subtables.empty()) {
            newBehindExtension_ = true;
            return true;
        }
        // The lookup list has one link for each lookup, in order, so the link's number is the new
        // lookup index. A lookup that was already moved is not inserted again, which reports no
        // progress.
        if (block == lookupList_ && !isInserted(link)) return moved_.insert(oldLookup(link)).second;
        // An overflow among other blocks, such as scripts and features, cannot be cured by moving
        // lookups, so the attempt ends here.
        if (block != newLookup_ && block != lookupList_) throw cannotLayOut();
        return false;
    }

    bool isInserted(size_t index) const { return additions_.lookup && index == additions_.lookup->index; }
    uint16_t oldLookup(size_t index) const {
        // Undoes Renumbering::lookup: with a lookup inserted at 3, new index 5 is old 4 and new 2
        // is old 2. The inserted index itself has no old one, so callers test isInserted first.
        return static_cast<uint16_t>(additions_.lookup && index > additions_.lookup->index ? index - 1 : index);
    }

    PackedTable pack() {
        PackedTable packed;
        keptId_ = packed.addKept(keptLookups, kept_, keptStart_);
        // A link needs the id of its target, so blocks are added before those that point to them,
        // and the header comes last.
        Id lookupList = lookupListBlock(packed);
        Id variations = table_.variations ? variationsBlock(packed) : 0;
        Id features = featureListBlock(packed);
        Id scripts = scriptListBlock(packed);
        Builder header;
        header.u32(table_.version).offset16(scripts).offset16(features).offset16(lookupList);
        // A 1.1 header has this field even when there are no feature variations, and then holds 0.
        if (table_.version == version11) table_.variations ? header.offset32(variations) : header.u32(0);
        packed.add(lists, std::move(header));
        return packed;
    }

    // ------------------------------------------------ scripts and features

    Id langSysBlock(PackedTable& packed, const LangSysIn& langSys) {
        Builder block;
        block.none16().u16(langSys.required).u16(static_cast<uint32_t>(langSys.features.size()));
        // These indices are already the new ones; applyFeatureAdditions changed them in place
        // before the first round.
        for (uint16_t index : langSys.features) block.u16(index);
        return packed.add(lists, std::move(block));
    }

    Id scriptBlock(PackedTable& packed, const ScriptIn& script) {
        std::vector<Id> langSystems;
        for (const auto& [tag, langSys] : script.langSystems) langSystems.push_back(langSysBlock(packed, langSys));
        Builder block;
        script.defaultLangSys ? block.offset16(langSysBlock(packed, *script.defaultLangSys)) : block.none16();
        block.u16(static_cast<uint32_t>(langSystems.size()));
        // Records are written in the order read, so tags that were sorted stay sorted.
        for (size_t i = 0; i < langSystems.size(); ++i) block.tag(script.langSystems[i].first).offset16(langSystems[i]);
        return packed.add(lists, std::move(block));
    }

    Id scriptListBlock(PackedTable& packed) {
        std::vector<Id> scripts;
        for (const ScriptIn& script : table_.scripts) scripts.push_back(scriptBlock(packed, script));
        Builder block;
        block.u16(static_cast<uint32_t>(scripts.size()));
        for (size_t i = 0; i < scripts.size(); ++i) block.tag(table_.scripts[i].tag).offset16(scripts[i]);
        return packed.add(lists, std::move(block));
    }

    // tag: the feature's, which says what it is given.
    Id featureBlock(PackedTable& packed, uint8_t section, const FeatureIn& feature, const Tag& tag) {
        Builder block;
        // A feature without parameters gets an empty offset rather than a link to an empty block.
        if (feature.params.empty()) {
            block.none16();
        } else {
            Builder params;
            params.bytes(feature.params.data(), static_cast<uint32_t>(feature.params.size()));
            block.offset16(packed.add(section, std::move(params)));
        }
        // Renumbered into a new list, leaving the feature as it was: each round packs it again,
        // and changing it in place would shift the indices once more every time.
        std::vector<uint16_t> lookups = featureLookups(feature.lookups, tag, additions_, renumbering_);
        block.u16(static_cast<uint32_t>(lookups.size()));
        for (uint16_t index : lookups) block.u16(index);
        return packed.add(section, std::move(block));
    }

    Id featureListBlock(PackedTable& packed) {
        std::vector<Id> features;
        for (const FeatureIn& feature : table_.features)
            features.push_back(featureBlock(packed, lists, feature, feature.tag));
        Builder block;
        block.u16(static_cast<uint32_t>(features.size()));
        // The features stand in their new order, so the position of a record is the index that the
        // language systems were given.
        for (size_t i = 0; i < features.size(); ++i) block.tag(table_.features[i].tag).offset16(features[i]);
        return packed.add(lists, std::move(block));
    }

    // ------------------------------------------------ lookups

    // A lookup table of type and flag whose subtables are these blocks.
    Id lookupBlock(PackedTable& packed, uint16_t type, uint16_t flag, const std::vector<Id>& subtables,
                   uint16_t markFilteringSet) {
        Builder block;
        block.u16(type).u16(flag).u16(static_cast<uint32_t>(subtables.size()));
        for (Id subtable : subtables) block.offset16(subtable);
        // Written on the same condition as readLookup reads it; the flag and the field must agree,
        // or the end of the lookup table is misread.
        if (flag & useMarkFilteringSet) block.u16(markFilteringSet);
        return packed.add(lookupTables, std::move(block));
    }

    Id extensionBlock(PackedTable& packed, uint16_t type, Id target, uint32_t into) {
        Builder block;
        // Format 1, the type of the real subtable and a 32-bit offset to it, 8 bytes in all. These
        // small blocks stay beside the lookup tables, within reach of 16-bit offsets, while their
        // targets may lie far away.
        block.u16(1).u16(type).offset32(target, into);
        return packed.add(lookupTables, std::move(block));
    }

    Id insertedLookupBlock(PackedTable& packed) {
        const LayoutAdditions::Lookup& lookup = *additions_.lookup;
        std::vector<Id> subtables;
        for (const BlockPtr& subtable : lookup.subtables) {
            Id id = packed.addKept(newBehindExtension_ ? farSubtables : lookupTables, subtable, 0);
            subtables.push_back(newBehindExtension_ ? extensionBlock(packed, lookup.type, id, 0) : id);
        }
        // A lookup behind extension subtables has the extension type itself; each of its subtables
        // names the real one.
        uint16_t type = newBehindExtension_ ? kinds_.extension : lookup.type;
        // The id is noted so that resolve can recognise an overflow from this lookup to its
        // subtables.
        newLookup_ = lookupBlock(packed, type, lookup.flag, subtables, lookup.markFilteringSet);
        return newLookup_;
    }

    // A lookup moved to the front: extension subtables reach its subtables.
    Id movedLookupBlock(PackedTable& packed, const LookupIn& lookup) {
        std::vector<Id> subtables;
        for (const SubtablePlace& place : lookupSubtables(input_, lookup.offset, kinds_))
            subtables.push_back(extensionBlock(packed, place.type, keptId_, place.offset - keptStart_));
        return lookupBlock(packed, kinds_.extension, lookup.flag, subtables, lookup.markFilteringSet);
    }

    Id lookupListBlock(PackedTable& packed) {
        std::vector<Builder> links;
        size_t count = table_.lookups.size() + (additions_.lookup ? 1 : 0);
        if (count > UINT16_MAX) throw Exception("Too many lookups");
        // An index equal to the number of lookups appends the new one: with 10 lookups, 10 is
        // accepted and 11 is not. With a greater index the loop below would never meet the
        // inserted lookup and would read past the old ones.
        if (additions_.lookup && additions_.lookup->index > table_.lookups.size())
            throw Exception("Lookup inserted past the end of the lookup list");
        Builder block;
        block.u16(static_cast<uint32_t>(count));
        for (size_t index = 0; index < count; ++index) {
            if (isInserted(index)) {
                block.offset16(insertedLookupBlock(packed));
                continue;
            }
            const LookupIn& lookup = table_.lookups[oldLookup(index)];
            // moved_ holds old indices, so the new index has to be turned back before it is looked
            // up.
            if (moved_.count(oldLookup(index)))
                block.offset16(movedLookupBlock(packed, lookup));
            else
                block.offset16(keptId_, lookup.offset - keptStart_);
        }
        lookupList_ = packed.add(lookupTables, std::move(block));
        return lookupList_;
    }

    // ------------------------------------------------ feature variations

    Id conditionSetBlock(PackedTable& packed, const std::vector<std::vector<uint8_t>>& conditions) {
        std::vector<Id> ids;
        for (const std::vector<uint8_t>& condition : conditions) {
            Builder block;
            block.bytes(condition.data(), static_cast<uint32_t>(condition.size()));
            ids.push_back(packed.add(variations, std::move(block)));
        }
        Builder block;
        block.u16(static_cast<uint32_t>(ids.size()));
        // Offsets within the feature variations have 32 bits, so these blocks do not add to the
        // 16-bit overflows that the rounds resolve.
        for (Id id : ids) block.offset32(id);
        return packed.add(variations, std::move(block));
    }

    Id substitutionsBlock(PackedTable& packed, const VariationIn& record) {
        std::vector<std::pair<uint16_t, Id>> substitutions;
        for (const SubstitutionIn& substitution : *record.substitutions) {
            // The old features keep their relative order when new ones are placed, so records
            // sorted by feature index remain sorted.
            uint16_t index = renumbering_.feature(substitution.featureIndex);
            // The substitute takes the tag of the feature it replaces, so that featureLookups
            // gives it the added lookups too; otherwise the additions would be lost wherever a
            // variation applies. An index past the list has no tag to take.
            Tag tag = index < table_.features.size() ? table_.features[index].tag : Tag();
            substitutions.emplace_back(index, featureBlock(packed, variations, substitution.feature, tag));
        }
        Builder block;
        block.u32(record.substitutionVersion).u16(static_cast<uint32_t>(substitutions.size()));
        for (const auto& [index, feature] : substitutions) block.u16(index).offset32(feature);
        return packed.add(variations, std::move(block));
    }

    Id variationsBlock(PackedTable& packed) {
        std::vector<std::pair<std::optional<Id>, std::optional<Id>>> records;
        for (const VariationIn& record : table_.variations->records) {
            std::optional<Id> conditions, substitutions;
            if (record.conditions) conditions = conditionSetBlock(packed, *record.conditions);
            if (record.substitutions) substitutions = substitutionsBlock(packed, record);
            records.emplace_back(conditions, substitutions);
        }
        Builder block;
        block.u32(table_.variations->version).u32(static_cast<uint32_t>(records.size()));
        // The records keep their order, which matters because the first one whose conditions hold
        // is the one that applies.
        for (const auto& [conditions, substitutions] : records) {
            conditions ? block.offset32(*conditions) : block.u32(0);
            substitutions ? block.offset32(*substitutions) : block.u32(0);
        }
        return packed.add(variations, std::move(block));
    }

    BlockPtr input_;
    TableIn table_;
    const LayoutAdditions& additions_;
    LookupKinds kinds_;
    Renumbering renumbering_;
    BlockPtr kept_;
    // Where kept_ began in the input; subtracting it turns an offset in the table into one in the
    // block.
    uint32_t keptStart_ = 0;
    // Old indices of the lookups reached through extension subtables. It only grows, so a round
    // that adds nothing to it has made no progress here.
    std::set<uint16_t> moved_;
    bool newBehindExtension_ = false;
    Id keptId_ = 0;
    Id lookupList_ = UINT32_MAX;
    // Equal to no block's id while no lookup is inserted, so the comparison in resolve then fails
    // as it should.
    Id newLookup_ = UINT32_MAX;
};

}  // namespace

BlockPtr writeLayoutTable(const BlockPtr& table, const LayoutAdditions& additions, const LookupKinds& kinds) {
    ErrorContext context("writing the layout table with additions");
    // Reading and writing both report failure by exception and return no partial table;
    // LayoutTable::serialise catches it and keeps the bytes as read.
    return TableWriter(table, readTable(table), additions, kinds).write();
}

}  // namespace OpenType
