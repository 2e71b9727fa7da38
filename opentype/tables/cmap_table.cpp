/*
 * Turns a 'cmap' table into a sorted list of subtables and back into bytes. Loading takes the
 * encoding records in turn, decodes the subtable behind each according to its format, checks its
 * key against the one before and removes mappings to glyphs the font lacks. Lookup and insertion
 * find their place in the list by binary search, and writing follows its order, so code that
 * changes the list must keep it sorted.
 */
#include "opentype/tables/cmap_table.h"

#include <algorithm>
#include <tuple>

#include "opentype/core/exception.h"

namespace OpenType {

namespace {

constexpr uint16_t segmentToDeltaFormat = 4;
constexpr uint16_t segmentCoverageFormat = 12;
constexpr uint32_t encodingRecordSize = 8;

// The sort key: platform first, then encoding, then language. A subtable's language counts with
// its low 16 bits only, so two that differ just above those bits compare equal.
struct SubtableKey {
    uint16_t platformID;
    uint16_t encodingID;
    uint16_t language;

    explicit SubtableKey(const CmapSubtable& subtable)
        : platformID(subtable.platformID()),
          encodingID(subtable.encodingID()),
          language(static_cast<uint16_t>(subtable.language())) {}
    SubtableKey(uint16_t platform, uint16_t encoding, uint16_t languageID)
        : platformID(platform), encodingID(encoding), language(languageID) {}

    friend bool operator<(const SubtableKey& a, const SubtableKey& b) {
        return std::tie(a.platformID, a.encodingID, a.language) < std::tie(b.platformID, b.encodingID, b.language);
    }
    friend bool operator==(const SubtableKey& a, const SubtableKey& b) { return !(a < b) && !(b < a); }
};

util::shared_string keyText(uint16_t platformID, uint16_t encodingID, uint16_t language) {
    return "platform " + util::decimal(platformID) + " encoding " + util::decimal(encodingID) + " language " +
           util::decimal(language);
}

// Accepts current only if its key is strictly greater than previous, deciding at the first field
// that differs. (3, 10, 0) after (3, 1, 5) returns at the encoding without a look at the language;
// a repeated (3, 1, 0) reaches the last test and throws. The binary search in findSubtable depends
// on this order.
void checkOrder(const SubtableKey& previous, const SubtableKey& current) {
    util::shared_string prefix = "Mapping tables are not ordered: platform " + util::decimal(current.platformID);
    if (current.platformID < previous.platformID)
        throw Exception(prefix + " follows " + util::decimal(previous.platformID));
    if (current.platformID > previous.platformID) return;
    prefix = prefix + " encoding " + util::decimal(current.encodingID);
    if (current.encodingID < previous.encodingID)
        throw Exception(prefix + " follows encoding " + util::decimal(previous.encodingID));
    if (current.encodingID > previous.encodingID) return;
    if (current.language <= previous.language)
        throw Exception(prefix + " language " + util::decimal(current.language) + " follows " +
                        util::decimal(previous.language));
}

CmapSubtablePtr decodeSubtable(FontFile* font, uint16_t platformID, uint16_t encodingID, const DataPointer& data) {
    // The format is read through a temporary copy, so data still points at the format field when
    // the constructor gets it.
    switch (DataPointer(data).readUInt16()) {
        case segmentToDeltaFormat:
            return util::make_counted<SegmentToDeltaSubtable>(font, platformID, encodingID, data);
        case segmentCoverageFormat:
            return util::make_counted<SegmentCoverageSubtable>(font, platformID, encodingID, data);
        // Other formats are no error here, so that a font using them can still be loaded.
        default:
            return util::make_counted<OpaqueCmapSubtable>(font, platformID, encodingID, data);
    }
}

// A mapping to a glyph the font lacks would be written back as it is, in a
// form validators may reject even where they tolerated the original.
void dropMissingGlyphs(FontFile* font, CmapSubtable& subtable, uint32_t glyphCount) {
    if (!subtable.isMapped()) return;
    // Taken before clear(), because the loop below refills the subtable from this list.
    CodeMappingList mappings = subtable.mappings();
    // Glyph indices start at 0: with a glyphCount of 100, index 99 stays and 100 goes.
    auto missing = [glyphCount](const CodeMapping& mapping) { return mapping.glyph >= glyphCount; };
    auto dropped = static_cast<uint32_t>(std::count_if(mappings.begin(), mappings.end(), missing));
    // With nothing to drop, the subtable stays as decoded instead of being rebuilt.
    if (dropped == 0) return;
    subtable.clear();
    for (const CodeMapping& mapping : mappings)
        if (!missing(mapping)) subtable.addMapping(mapping.code, mapping.glyph);
    font->warn("Dropped " + util::decimal(dropped) + " mappings to glyph indices at or above the glyph count " +
               util::decimal(glyphCount) + " from mapping table for " +
               keyText(subtable.platformID(), subtable.encodingID(), static_cast<uint16_t>(subtable.language())));
}

}  // namespace

// mapped must not be null, since its keys are read here.
CmapEncodingRecord::CmapEncodingRecord(FontFile* owner, const CmapSubtablePtr& mapped)
    : platformID(mapped->platformID()),
      encodingID(mapped->encodingID()),
      language(static_cast<uint16_t>(mapped->language())),
      font(owner),
      subtable(mapped) {}

CmapTable::CmapTable(FontFile* font, DataPointer data, uint32_t glyphCount) : Table(font), font_(font) {
    // Subtable offsets count from the start of the table, while data moves on with each read.
    DataPointer start = data;
    uint16_t version = data.readUInt16();
    if (version != 0) throw Exception("Unknown table version: " + util::shared_string(uint32_t(version), 16));
    uint16_t numTables = data.readUInt16();
    subtables_.reserve(numTables);
    for (uint16_t i = 0; i < numTables; ++i) {
        uint16_t platformID = data.readUInt16();
        uint16_t encodingID = data.readUInt16();
        uint32_t offset = data.readUInt32();
        CmapSubtablePtr subtable = decodeSubtable(font, platformID, encodingID, start + offset);
        // An encoding record holds no language, so the order can only be checked once the subtable
        // is decoded.
        if (i > 0) checkOrder(SubtableKey(*subtables_.back()), SubtableKey(*subtable));
        dropMissingGlyphs(font, *subtable, glyphCount);
        subtables_.push_back(subtable);
    }
}

CmapTable::~CmapTable() = default;

Tag CmapTable::tag() const { return Tag("cmap"); }

util::counted_ptr<CmapEncodingRecord> CmapTable::findSubtable(uint16_t platformID, uint16_t encodingID,
                                                              uint16_t language, bool required) {
    SubtableKey wanted(platformID, encodingID, language);
    // The result is the first key not less than the wanted one, which may be a greater key or the
    // end, so equality is tested separately. With (0, 3, 0) and (3, 1, 0) present, a search for
    // (1, 0, 0) stops at (3, 1, 0) and counts as not found.
    auto found = std::lower_bound(
        subtables_.begin(), subtables_.end(), wanted,
        [](const CmapSubtablePtr& subtable, const SubtableKey& key) { return SubtableKey(*subtable) < key; });
    if (found != subtables_.end() && SubtableKey(**found) == wanted)
        return util::make_counted<CmapEncodingRecord>(font_, *found);
    if (required) throw Exception("Mapping table for " + keyText(platformID, encodingID, language) + " not found");
    return nullptr;
}

CmapSubtablePtr CmapTable::addSubtable(uint16_t platformID, uint16_t encodingID, uint16_t language, uint16_t format) {
    CmapSubtablePtr subtable;
    // An unsupported format throws before subtables_ is touched, which leaves the table as it was.
    if (format == segmentToDeltaFormat)
        subtable = util::make_counted<SegmentToDeltaSubtable>(font_, platformID, encodingID, language);
    else if (format == segmentCoverageFormat)
        subtable = util::make_counted<SegmentCoverageSubtable>(font_, platformID, encodingID, language);
    else
        throw Exception("Unable to generate 'cmap' subtable format " + util::decimal(format));
    SubtableKey key(*subtable);
    // upper_bound hands its comparison the key first and the element second, the reverse of
    // lower_bound.
    auto position = std::upper_bound(
        subtables_.begin(), subtables_.end(), key,
        [](const SubtableKey& wanted, const CmapSubtablePtr& other) { return wanted < SubtableKey(*other); });
    subtables_.insert(position, subtable);
    return subtable;
}

BlockPtr CmapTable::serialise() {
    BlockPtr block = util::make_counted<MemoryBlock>();
    DataWriter writer(block);
    writer.writeUInt16(0);
    writer.writeUInt16(static_cast<uint16_t>(subtables_.size()));
    // Two cursors share one block: records stays at the first encoding record while writer skips
    // to where the subtables begin. With two subtables the records fill bytes 4 to 19 and the
    // first subtable starts at 20.
    DataWriter records = writer;
    writer.advance(encodingRecordSize * static_cast<uint32_t>(subtables_.size()));
    for (const CmapSubtablePtr& subtable : subtables_) {
        records.writeUInt16(subtable->platformID());
        records.writeUInt16(subtable->encodingID());
        // Must come before writeBlock, which moves writer past the start of this subtable.
        records.writeUInt32(writer.offset());
        writer.writeBlock(subtable->data());
        writer.align(4);
    }
    return block;
}

}  // namespace OpenType
