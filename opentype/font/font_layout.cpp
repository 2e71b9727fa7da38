// The font object's access to the layout tables.

#include "opentype/font/font.h"
#include "opentype/layout/gdef_table.h"

namespace OpenType {

util::counted_ptr<GDEFTable> Font::gdef(bool required) {
    return decoded(gdef_, Tag("GDEF"), required, [this](const BlockPtr& bytes) { return new GDEFTable(this, bytes); });
}

uint16_t Font::glyphClass(GlyphId glyph) {
    FontErrorContext fontContext(*this);
    util::counted_ptr<GDEFTable> table = gdef(false);
    return table ? table->glyphClass(glyph) : 0;
}

uint16_t Font::markAttachClass(GlyphId glyph) {
    FontErrorContext fontContext(*this);
    util::counted_ptr<GDEFTable> table = gdef(false);
    return table ? table->markAttachClass(glyph) : 0;
}

}  // namespace OpenType
