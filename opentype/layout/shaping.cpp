// The entry point through which a glyph string is shaped with both layout
// tables of its font.

#include "opentype/font/font.h"
#include "opentype/gpos/gpos_table.h"
#include "opentype/layout/glyph_string.h"
#include "opentype/layout/gsub_table.h"

namespace OpenType {

void GlyphString::applyLookups(const Tag& script, const Tag& language, const std::vector<Tag>& featureTags,
                               AlternateSelector& selector) {
    // Between the two tables substitutionsDone works on the glyphs, whose
    // errors would otherwise name no font.
    FontErrorContext fontContext(*font());
    if (util::counted_ptr<GSUBTable> gsub = font()->gsub(false))
        gsub->applyLookups(*this, script, language, featureTags, selector);
    substitutionsDone();
    if (util::counted_ptr<GPOSTable> gpos = font()->gpos(false))
        gpos->applyLookups(*this, script, language, featureTags, selector);
}

}  // namespace OpenType
