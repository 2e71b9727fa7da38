#ifndef OPENTYPE_GLYF_GLYPH_LIST_H
#define OPENTYPE_GLYF_GLYPH_LIST_H

#include <vector>

#include "util/counted_ptr.h"

namespace OpenType {

class Glyph;
using GlyphPtr = util::counted_ptr<Glyph>;
// Indexed by glyph index.
using GlyphList = std::vector<GlyphPtr>;

}  // namespace OpenType

#endif
