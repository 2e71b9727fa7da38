#ifndef OPENTYPE_LAYOUT_GDEF_TABLE_H
#define OPENTYPE_LAYOUT_GDEF_TABLE_H

#include <cstdint>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/file/font_file.h"
#include "opentype/layout/class_def.h"
#include "opentype/layout/coverage.h"

namespace OpenType {

class LayoutFont;

// The 'GDEF' table: the glyph classes and mark attachment classes that the
// lookup flags act on, and in full layout mode the mark glyph sets of
// versions 1.2 and 1.3. Classic mode reads version 1.0 only. A damaged class
// definition or set list is dropped with a warning rather than failing the
// font. Written back exactly as read.
class GDEFTable : public Table {
public:
    GDEFTable(LayoutFont* font, const BlockPtr& data);
    ~GDEFTable() override;

    BlockPtr serialise() override { return data_; }
    Tag tag() const override { return Tag("GDEF"); }

    // 0 for glyphs without a class or when the definition is absent.
    uint16_t glyphClass(GlyphId glyph) const;
    uint16_t markAttachClass(GlyphId glyph) const;
    // Null when the table has no set of that index.
    const Coverage* markGlyphSet(uint16_t index) const;
    // Where version 1.3's item variation store lies; 0 when there is none.
    uint32_t variationStoreOffset() const noexcept { return variationStoreOffset_; }
    const BlockPtr& data() const noexcept { return data_; }

private:
    ClassDefPtr readGlyphClassDef(DataPointer& header);
    ClassDefPtr readMarkAttachClassDef(DataPointer& header);
    ClassDefPtr readClassDefAt(uint16_t offset, const char* lowOffsetMessage);
    std::vector<CoveragePtr> readMarkGlyphSets(DataPointer& header);

    LayoutFont* font_;
    BlockPtr data_;
    ClassDefPtr glyphClassDef_;
    ClassDefPtr markAttachClassDef_;
    std::vector<CoveragePtr> markGlyphSets_;
    uint32_t variationStoreOffset_ = 0;
};

}  // namespace OpenType

#endif
