#ifndef OPENTYPE_LAYOUT_ALTERNATE_SELECTOR_H
#define OPENTYPE_LAYOUT_ALTERNATE_SELECTOR_H

#include <cstdint>

#include "opentype/core/types.h"

namespace OpenType {

// Chooses among the alternates that an alternate substitution offers for a
// glyph; the program using the library decides.
class AlternateSelector {
public:
    virtual ~AlternateSelector() = default;
    // The index of the alternate to use, below alternateCount, or a negative
    // value to leave the glyph as it is.
    virtual int chooseAlternate(GlyphId glyph, uint16_t alternateCount) = 0;
};

}  // namespace OpenType

#endif
