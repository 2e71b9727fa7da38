#include "opentype/layout/gdef_table.h"

#include "opentype/core/exception.h"
#include "opentype/font/font.h"

namespace OpenType {

namespace {

// The size of the version 1.0 header: nothing can start before it.
constexpr uint16_t headerSize = 12;

}  // namespace

GDEFTable::GDEFTable(Font* font, const BlockPtr& data) : Table(font), font_(font), data_(data) {
    DataPointer header(data_);
    uint32_t version = header.readUInt32();
    if (version != 0x00010000) throw Exception("Unknown table version: " + util::shared_string(version, 16));
    glyphClassDef_ = readGlyphClassDef(header);
    // attachList and ligCaretList are not used, but a table too short for
    // them is still an error.
    header.readUInt16();
    header.readUInt16();
    markAttachClassDef_ = readMarkAttachClassDef(header);
}

GDEFTable::~GDEFTable() = default;

uint16_t GDEFTable::glyphClass(GlyphId glyph) const { return glyphClassDef_ ? glyphClassDef_->classOf(glyph) : 0; }

uint16_t GDEFTable::markAttachClass(GlyphId glyph) const {
    return markAttachClassDef_ ? markAttachClassDef_->classOf(glyph) : 0;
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

ClassDefPtr GDEFTable::readClassDefAt(uint16_t offset, const char* lowOffsetMessage) {
    if (offset == 0) return ClassDefPtr();
    if (offset < headerSize) font_->warn(lowOffsetMessage + util::shared_string(uint32_t(offset)));
    return readClassDef(DataPointer(data_, offset));
}

}  // namespace OpenType
