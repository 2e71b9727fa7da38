#include "opentype/layout/gdef_table.h"

#include <algorithm>

#include "opentype/core/exception.h"
#include "opentype/layout/layout_font.h"
#include "opentype/layout/packed_table.h"
#include "opentype/layout/record_reading.h"

namespace OpenType {

namespace {

// The size of the version 1.0 header: nothing can start before it.
constexpr uint16_t headerSize = 12;

constexpr uint32_t version10 = 0x00010000;
constexpr uint32_t version12 = 0x00010002;
constexpr uint32_t version13 = 0x00010003;

bool readable(uint32_t version, const LayoutPolicy& policy) {
    return version == version10 || (policy.readsGDEFVersions12And13 && (version == version12 || version == version13));
}

uint32_t headerSizeOf(uint32_t version) { return version == version10 ? headerSize : version == version12 ? 14 : 18; }

// The classes as read, those added taking their glyphs; class 0 is no class.
GlyphClasses withAdded(const GlyphClasses& read, const std::map<GlyphId, uint16_t>& added) {
    GlyphClasses classes;
    classes.reserve(read.size() + added.size());
    auto next = added.begin();
    auto addUpTo = [&](uint32_t glyph) {
        for (; next != added.end() && next->first < glyph; ++next)
            if (next->second != 0) classes.push_back(*next);
    };
    for (const auto& entry : read) {
        addUpTo(entry.first);
        if (next == added.end() || next->first != entry.first) classes.push_back(entry);
    }
    addUpTo(0x10000);
    return classes;
}

// In file order: the header, the class definition when it fits before the
// parts as read, those parts, the class definition when it does not.
enum Section : uint8_t { header, classDefBefore, parts, classDefAfter };

uint32_t classDefLength(DataPointer classDef) {
    uint16_t format = classDef.readUInt16();
    if (format == 1) {
        classDef.readUInt16();
        return 6 + 2 * uint32_t(classDef.readUInt16());
    }
    return 4 + 6 * uint32_t(classDef.readUInt16());
}

// Where the parts kept start: past the glyph class definition as read when it
// comes right after the header and no other part starts within it, so that
// the table does not carry it beside the new one.
uint32_t keptPartsStart(const BlockPtr& table, uint32_t size) {
    DataPointer fields(table, 4);
    if (fields.readUInt16() != size) return size;
    uint32_t end = size + classDefLength(DataPointer(table, size));
    for (uint32_t at = 6; at < std::min<uint32_t>(size, 14); at += 2) {
        uint16_t offset = fields.readUInt16();
        if (offset != 0 && offset < end) return size;
    }
    uint32_t variationsOffset = size > 14 ? fields.readUInt32() : 0;
    return variationsOffset != 0 && variationsOffset < end ? size : end;
}

// The header with the new class definition and the offsets of the other
// parts moved with them.
PackedTable packedWith(const BlockPtr& table, const BlockPtr& classDef, uint8_t classDefSection) {
    DataPointer fields(table);
    uint32_t version = fields.readUInt32();
    uint32_t size = headerSizeOf(version);
    uint32_t start = keptPartsStart(table, size);
    PackedTable packed;
    PackedTable::Id kept =
        packed.addKept(parts, util::make_counted<MemoryBlock>(table, start, table->length() - start), start);
    PackedTable::Builder block;
    block.u32(version).offset16(packed.addKept(classDefSection, classDef, 0));
    fields.readUInt16();
    auto keptOffset = [&](uint32_t offset, bool wide) {
        if (offset != 0 && offset < size) throw Exception("Offset into the table header");
        if (offset == 0) wide ? block.u32(0) : block.none16();
        if (offset != 0) wide ? block.offset32(kept, offset - start) : block.offset16(kept, offset - start);
    };
    for (uint32_t at = 6; at < std::min<uint32_t>(size, 14); at += 2) keptOffset(fields.readUInt16(), false);
    if (version == version13) keptOffset(fields.readUInt32(), true);
    packed.add(header, std::move(block));
    return packed;
}

}  // namespace

GDEFTable::GDEFTable(LayoutFont* font, const BlockPtr& data) : Table(font), font_(font), data_(data) {
    DataPointer header(data_);
    uint32_t version = header.readUInt32();
    if (!readable(version, font->layoutPolicy()))
        throw Exception("Unknown table version: " + util::shared_string(version, 16));
    glyphClassDef_ = readGlyphClassDef(header);
    // attachList and ligCaretList are not used, but a table too short for
    // them is still an error.
    header.readUInt16();
    header.readUInt16();
    markAttachClassDef_ = readMarkAttachClassDef(header);
    if (version != version10) markGlyphSets_ = readMarkGlyphSets(header);
    // The item variation store of version 1.3 serves variable fonts only; a
    // header too short for its offset has none.
    if (version == version13 && header.offset() == 14 && data_->length() >= 18)
        variationStoreOffset_ = header.readUInt32();
}

GDEFTable::~GDEFTable() = default;

uint16_t GDEFTable::glyphClass(GlyphId glyph) const { return glyphClassDef_ ? glyphClassDef_->classOf(glyph) : 0; }

uint16_t GDEFTable::markAttachClass(GlyphId glyph) const {
    return markAttachClassDef_ ? markAttachClassDef_->classOf(glyph) : 0;
}

const Coverage* GDEFTable::markGlyphSet(uint16_t index) const {
    // With three sets, index 2 is the last valid one and 3 gives null. The pointer is borrowed:
    // the table keeps its own reference to the coverage.
    return index < markGlyphSets_.size() ? markGlyphSets_[index].get() : nullptr;
}

// A damaged definition costs only itself: its error becomes a warning and the
// table goes on without it.
ClassDefPtr GDEFTable::readGlyphClassDef(DataPointer& header) {
    try {
        ClassDefPtr classDef = readClassDefAt(header.readUInt16(), "Curiously low Glyph Class Table offset: ");
        // The standard names glyph classes 1 to 4, which with class 0 for unclassified glyphs
        // makes five.
        if (classDef && classDef->classCount() > 5) {
            throw Exception("Invalid glyph class definition table: it defines more than 5 classes");
        }
        return classDef;
    } catch (Exception& error) {
        error.addMessage("Class definition table will be ignored");
        font_->warn(util::make_counted<Exception>(error));
        return ClassDefPtr();
    }
}

ClassDefPtr GDEFTable::readMarkAttachClassDef(DataPointer& header) {
    try {
        return readClassDefAt(header.readUInt16(), "Curiously low Mark Attachment Table offset: ");
    } catch (Exception& error) {
        error.addMessage("Mark attachment table will be ignored");
        font_->warn(util::make_counted<Exception>(error));
        return ClassDefPtr();
    }
}

// MarkGlyphSetsDef: a format, a count and 32-bit offsets to coverages.
std::vector<CoveragePtr> GDEFTable::readMarkGlyphSets(DataPointer& header) {
    try {
        uint16_t offset = header.readUInt16();
        if (offset == 0) return {};
        DataPointer definition(data_, offset);
        // A second cursor, since the coverage offsets count from the start of the definition: with
        // the definition at 14, an offset of 12 means byte 26 of the table.
        DataPointer records = definition;
        uint16_t format = records.readUInt16();
        if (format != 1) throw Exception("Unknown mark glyph sets format " + util::shared_string(uint32_t(format)));
        uint16_t count = records.readUInt16();
        // Filled locally, so a coverage that throws discards the whole list and no partial one is
        // returned.
        std::vector<CoveragePtr> sets;
        reserveRecords(sets, count, records, 4);
        for (uint16_t i = 0; i < count; ++i) sets.push_back(readCoverage(definition + records.readUInt32(), font_));
        return sets;
    } catch (Exception& error) {
        error.addMessage("Mark glyph sets will be ignored");
        font_->warning(util::make_counted<Exception>(error));
        return {};
    }
}

void GDEFTable::addGlyphClasses(const std::map<GlyphId, uint16_t>& classes) {
    for (const auto& [glyph, value] : classes) addedClasses_[glyph] = value;
    written_.reset();
}

BlockPtr GDEFTable::serialise() {
    if (addedClasses_.empty() || DataPointer(data_, 4).readUInt16() == 0) return data_;
    if (written_) return written_;
    try {
        written_ = withAddedClasses();
    } catch (Exception& error) {
        error.addMessage("Table 'GDEF' is kept as read");
        font_->warning(util::make_counted<Exception>(error));
        written_ = data_;
    }
    return written_;
}

BlockPtr GDEFTable::withAddedClasses() const {
    ErrorContext context("writing the glyph class definition with additions");
    if (!glyphClassDef_) throw Exception("The glyph class definition could not be read");
    GlyphClasses classes = withAdded(glyphClassDef_->glyphClasses(), addedClasses_);
    BlockPtr classDef = encodeClassDef(classes);
    for (uint8_t section : {classDefBefore, classDefAfter}) {
        PackedTable packed = packedWith(data_, classDef, section);
        if (packed.overflows().empty()) return packed.write();
    }
    throw Exception("Offsets do not fit the table's 16-bit fields");
}

ClassDefPtr GDEFTable::readClassDefAt(uint16_t offset, const char* lowOffsetMessage) {
    // Zero means the table is absent, which needs no warning. Another offset below 12, such as 8,
    // is warned about but still decoded.
    if (offset == 0) return ClassDefPtr();
    if (offset < headerSize) font_->warn(lowOffsetMessage + util::shared_string(uint32_t(offset)));
    return readClassDef(DataPointer(data_, offset));
}

}  // namespace OpenType
