#ifndef OPENTYPE_LAYOUT_GDEF_TABLE_H
#define OPENTYPE_LAYOUT_GDEF_TABLE_H

#include <cstdint>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/file/font_file.h"
#include "opentype/layout/class_def.h"

namespace OpenType {

class Font;

// The 'GDEF' table (version 1.0): the glyph classes and mark attachment
// classes that the lookup flags act on. A damaged class definition is dropped
// with a warning rather than failing the font. Written back exactly as read.
class GDEFTable : public Table {
public:
    GDEFTable(Font* font, const BlockPtr& data);
    ~GDEFTable() override;

    BlockPtr serialise() override { return data_; }
    Tag tag() const override { return Tag("GDEF"); }

    // 0 for glyphs without a class or when the definition is absent.
    uint16_t glyphClass(GlyphId glyph) const;
    uint16_t markAttachClass(GlyphId glyph) const;

private:
    ClassDefPtr readGlyphClassDef(DataPointer& header);
    ClassDefPtr readMarkAttachClassDef(DataPointer& header);
    ClassDefPtr readClassDefAt(uint16_t offset, const char* lowOffsetMessage);

    Font* font_;
    BlockPtr data_;
    ClassDefPtr glyphClassDef_;
    ClassDefPtr markAttachClassDef_;
};

}  // namespace OpenType

#endif
