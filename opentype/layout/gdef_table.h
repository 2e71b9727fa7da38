#ifndef OPENTYPE_LAYOUT_GDEF_TABLE_H
#define OPENTYPE_LAYOUT_GDEF_TABLE_H

#include <cstdint>
#include <map>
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
// font. Written back exactly as read, unless glyph classes were added.
class GDEFTable : public Table {
public:
    GDEFTable(LayoutFont* font, const BlockPtr& data);
    ~GDEFTable() override;

    // A table whose glyph class definition cannot take the added classes is
    // kept as read, with a warning; one without a glyph class definition is
    // kept as read.
    BlockPtr serialise() override;
    Tag tag() const override { return Tag("GDEF"); }

    // The table is written with these glyphs in its glyph class definition
    // (in the smaller of its formats), every other part kept.
    void addGlyphClasses(const std::map<GlyphId, uint16_t>& classes);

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
    BlockPtr withAddedClasses() const;

    LayoutFont* font_;
    BlockPtr data_;
    ClassDefPtr glyphClassDef_;
    ClassDefPtr markAttachClassDef_;
    std::vector<CoveragePtr> markGlyphSets_;
    std::map<GlyphId, uint16_t> addedClasses_;
    BlockPtr written_;
    uint32_t variationStoreOffset_ = 0;
};

}  // namespace OpenType

#endif
