#ifndef TOOL_CONVERSION_H
#define TOOL_CONVERSION_H

#include <map>
#include <vector>

#include "opentype/core/types.h"
#include "opentype/layout/composite_stand_ins.h"
#include "tool/designed_placement.h"
#include "tool/run_options.h"
#include "util/shared_string.h"

class GlyphNameList;
class UnicodeDataList;
class UnicodeRangeList;
namespace OpenType {
class Font;
}

// Reads the input font and the three data files of the working directory,
// makes the legacy composite characters with the font's lookups run in the
// options' layout mode, their components placed as the options' placement
// says, and writes the output font, its layout tables extended when the
// options ask for it. Errors leave as OpenType::Exception.
void convertFont(const util::shared_string& inputPath, const util::shared_string& outputPath,
                 const RunOptions& options);

// The same for a process that ends right after it: on success the font, its
// glyphs and the data lists are left to the exit instead of being released
// one by one, which takes a tenth of a run. A failure still releases them
// all before the error line is printed.
void convertFontLeavingMemory(const util::shared_string& inputPath, const util::shared_string& outputPath,
                              const RunOptions& options);

// What a run added, for the tables that take the new glyphs afterwards.
struct AddedComposites {
    // What a run keeps of its composites: only what the options' later
    // tables take, since working it out costs a run that needs none a few
    // percent.
    struct Wanted {
        bool standIns = false;
        bool decompositions = false;
    };
    static Wanted wantedBy(const RunOptions& options);

    // Each composite with the glyphs it was shaped from.
    std::vector<OpenType::CompositeStandIns> standIns;
    // For each new glyph of a character with a canonical decomposition, the
    // glyphs that the font as read maps that decomposition's characters to,
    // fully expanded.
    std::map<OpenType::GlyphId, std::vector<OpenType::GlyphId>> decompositions;
};

// For every decomposable character in a range with a script that the font
// does not map yet but can draw, shapes its decomposition, adds the composite
// glyph and maps the character to it; with a designed placement, that
// places the components before the glyph is made. Returns what wanted asks
// of the composites added.
AddedComposites makeLegacyComposites(OpenType::Font& font, const UnicodeDataList& characters,
                                     const GlyphNameList& names, const UnicodeRangeList& ranges,
                                     AddedComposites::Wanted wanted = {}, DesignedPlacement* designed = nullptr);

// Gives the font the legacy kerning the options ask for: the pairs of the
// composites added to its 'kern' table, or a 'kern' table from its GPOS.
void addLegacyKerning(OpenType::Font& font, const std::vector<OpenType::CompositeStandIns>& composites,
                      const UnicodeRangeList& ranges, const RunOptions& options);

// A run's work on a font read already, before it is written: makes the
// legacy composites, placed as the options say (designed placement takes the
// combining classes of unicodeDataFile), and adds to the layout and 'kern'
// tables what the options ask for.
void addLegacyComposites(OpenType::Font& font, const UnicodeDataList& characters, const GlyphNameList& names,
                         const UnicodeRangeList& ranges, const RunOptions& options,
                         const util::shared_string& unicodeDataFile);

#endif
