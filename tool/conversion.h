#ifndef TOOL_CONVERSION_H
#define TOOL_CONVERSION_H

#include <vector>

#include "opentype/layout/composite_stand_ins.h"
#include "opentype/layout/layout_mode.h"
#include "util/shared_string.h"

class GlyphNameList;
class UnicodeDataList;
class UnicodeRangeList;
namespace OpenType {
class Font;
}

// The switches of a run beyond its layout mode.
struct ConversionSwitches {
    // QUILVANE_LAYOUT_TABLES=extend: the layout tables take the new glyphs.
    bool extendLayoutTables = false;
    // QUILVANE_KERN_TABLE=build: a font with GPOS kerning and no 'kern' table
    // gets one.
    bool buildKernTable = false;
};

// Reads the input font and the three data files of the working directory,
// makes the legacy composite characters with the font's lookups run in
// layoutMode and writes the output font. Errors leave as OpenType::Exception.
void convertFont(const util::shared_string& inputPath, const util::shared_string& outputPath,
                 OpenType::LayoutMode layoutMode, const ConversionSwitches& switches = {});

// The same for a process that ends right after it: on success the font, its
// glyphs and the data lists are left to the exit instead of being released
// one by one, which takes a tenth of a run. A failure still releases them
// all before the error line is printed.
void convertFontLeavingMemory(const util::shared_string& inputPath, const util::shared_string& outputPath,
                              OpenType::LayoutMode layoutMode, const ConversionSwitches& switches = {});

// For every decomposable character in a range with a script that the font
// does not map yet but can draw, shapes its decomposition, adds the composite
// glyph and maps the character to it. Returns the composites added, each with
// the glyphs it was shaped from.
std::vector<OpenType::CompositeStandIns> makeLegacyComposites(OpenType::Font& font, const UnicodeDataList& characters,
                                                              const GlyphNameList& names,
                                                              const UnicodeRangeList& ranges);

// Gives the font the legacy kerning the switches ask for: the pairs of the
// composites added to its 'kern' table, or a 'kern' table from its GPOS.
void addLegacyKerning(OpenType::Font& font, const std::vector<OpenType::CompositeStandIns>& composites,
                      const UnicodeRangeList& ranges, const ConversionSwitches& switches);

#endif
