#ifndef OPENTYPE_TABLES_POST_TABLE_H
#define OPENTYPE_TABLES_POST_TABLE_H

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/file/font_file.h"
#include "opentype/glyf/glyph_list.h"
#include "opentype/tables/post_name_numbers.h"
#include "util/counted_ptr.h"
#include "util/shared_string.h"

namespace OpenType {

// The decoded 'post' table. A version 2.0 table carries one name per glyph;
// the names leave the table when the glyphs are cut out of 'glyf' and come
// back from the glyphs when the font is written.
class PostTable : public Table {
public:
    PostTable(FontFile* font, DataPointer data);
    ~PostTable() override;

    BlockPtr serialise() override;
    Tag tag() const override;

    uint32_t version() const noexcept { return version_; }
    // Non-zero when every glyph is meant to take the same advance.
    uint32_t isFixedPitch() const noexcept { return isFixedPitch_; }
    const std::vector<util::shared_string>& names() const noexcept { return names_; }

    // The name of a glyph; the empty name when there is none, with a warning
    // for a version 2.0 table.
    util::shared_string glyphName(uint32_t glyph);
    void clearNames();
    // Takes each glyph's name for a version 2.0 table, and the numbers of
    // these glyphs' names when the font has them (else writing numbers them).
    void updateFromGlyphs(const GlyphList& glyphs, const util::counted_ptr<PostNameNumbers>& numbers = {});

private:
    void readNames(DataPointer& data);
    util::counted_ptr<PostNameNumbers> nameNumbers() const;
    std::optional<uint32_t> nameIndices(const PostNameNumbers& numbers, std::vector<uint16_t>& indices,
                                        std::vector<uint32_t>& ownGlyphs) const;
    void writeNames(DataWriter& writer, const std::vector<uint16_t>& indices,
                    const std::vector<uint32_t>& ownGlyphs) const;

    FontFile* font_;
    uint32_t version_;
    uint32_t italicAngle_;
    int16_t underlinePosition_;
    int16_t underlineThickness_;
    uint32_t isFixedPitch_;
    uint32_t minMemType42_;
    uint32_t maxMemType42_;
    uint32_t minMemType1_;
    uint32_t maxMemType1_;
    std::vector<util::shared_string> names_;
    // Those of names_, when the font gave them.
    util::counted_ptr<PostNameNumbers> nameNumbers_;
};

}  // namespace OpenType

#endif
