// The entry point through which a glyph string is shaped with both layout
// tables of its font.

#include "opentype/font/font.h"
#include "opentype/gpos/gpos_table.h"
#include "opentype/layout/glyph_string.h"
#include "opentype/layout/gsub_table.h"

namespace OpenType {

void Font::applyLookups(GlyphString& string, const Tag& script, const Tag& language,
                        const std::vector<Tag>& featureTags, AlternateSelector& selector) {
    // Between the two tables substitutionsDone works on the glyphs, whose
    // errors would otherwise name no font.
    FontErrorContext fontContext(*this);
    if (util::counted_ptr<GSUBTable> table = gsub(false))
        table->applyLookups(string, script, language, featureTags, selector);
    string.substitutionsDone();
    if (util::counted_ptr<GPOSTable> table = gpos(false))
        table->applyLookups(string, script, language, featureTags, selector);
}

}  // namespace OpenType
