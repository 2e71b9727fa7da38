#ifndef OPENTYPE_LAYOUT_LAYOUT_FONT_H
#define OPENTYPE_LAYOUT_LAYOUT_FONT_H

#include <cstdint>
#include <vector>

#include "opentype/core/tag.h"
#include "opentype/core/types.h"
#include "opentype/file/font_file.h"
#include "opentype/glyf/glyph_source.h"
#include "opentype/layout/layout_mode.h"
#include "opentype/variations/variation_deltas.h"

namespace OpenType {

class AlternateSelector;
class Coverage;
class GlyphString;

// What the layout engine needs of the font it shapes with, beyond the
// container its layout tables belong to and report warnings to: the glyph
// count that decoded glyph indices stay below, the glyphs, the character map,
// the GDEF classes, the layout policy and the lookups of both layout tables, which live
// above this layer. The font object implements it.
class LayoutFont : public FontFile, public GlyphSource {
public:
    virtual const LayoutPolicy& layoutPolicy() const noexcept = 0;
    virtual uint16_t numGlyphs() = 0;
    virtual GlyphId charToGlyph(uint32_t codePoint) = 0;
    virtual uint16_t glyphClass(GlyphId glyph) = 0;
    virtual uint16_t markAttachClass(GlyphId glyph) = 0;
    // In classic mode, whether decoding 'GDEF' failed before. If so, its
    // warnings and then its error are handed to the warning operation again:
    // what asking for the classes again would print, without decoding and
    // unwinding again.
    virtual bool repeatGDEFFailure() = 0;
    // The GDEF mark glyph set of that index, or null when there is none.
    virtual const Coverage* markGlyphSet(uint16_t index) = 0;
    // Whether positions are followed over the design space: full layout mode
    // in a font with glyph variations. Only then are the three below asked.
    virtual bool tracksVariations() = 0;
    // How a glyph's advance varies.
    virtual const VariationDeltas& advanceVariation(GlyphId glyph) = 0;
    // The delta set of the GDEF item variation store that a device table
    // names (outer << 16 | inner index); none for Anchor::noVariation.
    virtual const VariationDeltas& deviceVariation(uint32_t index) = 0;
    // The same for the device table at that offset of 'GPOS' (0: none), as
    // anchors and value records find them.
    virtual const VariationDeltas& positioningDeviceVariation(uint32_t offset) = 0;
    // How a point of a glyph's outline moves.
    virtual VariationVector pointVariation(GlyphId glyph, uint16_t point) = 0;
    // The selected substitution lookups, the string's substitutionsDone, then
    // the selected positioning lookups.
    virtual void applyLookups(GlyphString& string, const Tag& script, const Tag& language,
                              const std::vector<Tag>& featureTags, AlternateSelector& selector) = 0;
};

}  // namespace OpenType

#endif
