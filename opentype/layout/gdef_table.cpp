#include "opentype/layout/gdef_table.h"

#include "opentype/core/exception.h"
#include "opentype/layout/layout_font.h"
#include "opentype/layout/record_reading.h"

namespace OpenType {

namespace {

// The size of the version 1.0 header: nothing can start before it.
constexpr uint16_t headerSize = 12;

constexpr uint32_t version10 = 0x00010000;
constexpr uint32_t version12 = 0x00010002;
constexpr uint32_t version13 = 0x00010003;

bool readable(uint32_t version, LayoutMode mode) {
    return version == version10 || (mode == LayoutMode::full && (version == version12 || version == version13));
}

}  // namespace

GDEFTable::GDEFTable(LayoutFont* font, const BlockPtr& data) : Table(font), font_(font), data_(data) {
    DataPointer header(data_);
    uint32_t version = header.readUInt32();
    if (!readable(version, font->layoutMode()))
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
    return index < markGlyphSets_.size() ? markGlyphSets_[index].get() : nullptr;
}

// A damaged definition costs only itself: its error becomes a warning and the
// table goes on without it.
ClassDefPtr GDEFTable::readGlyphClassDef(DataPointer& header) {
    try {
        ClassDefPtr classDef = readClassDefAt(header.readUInt16(), "Curiously low Glyph Class Table offset: ");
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
        DataPointer records = definition;
        uint16_t format = records.readUInt16();
        if (format != 1) throw Exception("Unknown mark glyph sets format " + util::shared_string(uint32_t(format)));
        uint16_t count = records.readUInt16();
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

ClassDefPtr GDEFTable::readClassDefAt(uint16_t offset, const char* lowOffsetMessage) {
    if (offset == 0) return ClassDefPtr();
    if (offset < headerSize) font_->warn(lowOffsetMessage + util::shared_string(uint32_t(offset)));
    return readClassDef(DataPointer(data_, offset));
}

}  // namespace OpenType
