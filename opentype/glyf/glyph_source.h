#ifndef OPENTYPE_GLYF_GLYPH_SOURCE_H
#define OPENTYPE_GLYF_GLYPH_SOURCE_H

#include "opentype/core/types.h"
#include "opentype/glyf/glyph_list.h"

namespace OpenType {

// What glyphs and their components need of the font that owns them: the
// glyphs a composite is made of, looked up by index on first use. The font
// object implements it.
class GlyphSource {
public:
    virtual GlyphPtr glyph(GlyphId index) = 0;

protected:
    ~GlyphSource() = default;
};

}  // namespace OpenType

#endif
