#ifndef TOOL_PLACEMENT_PARTS_H
#define TOOL_PLACEMENT_PARTS_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "opentype/core/types.h"
#include "opentype/glyf/glyph_list.h"
#include "util/shared_string.h"

class CharacterClasses;
class GlyphNameList;
class LegacyGlyphString;
class PlacementInstance;
namespace OpenType {
class Font;
class GlyphElement;
}  // namespace OpenType

// A glyph's ink: its outline box where the composite draws it.
struct Ink {
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    int32_t top = 0;
    bool empty = true;

    int32_t width() const { return right - left; }
    int32_t height() const { return top - bottom; }
    void include(const Ink& other);
    bool overlaps(const Ink& other) const;
};

// One element of a shaped string with what the placement rules ask of it.
struct Part {
    OpenType::GlyphElement* element;
    uint32_t codePoint;
    int32_t pen;
    Ink ink;
    bool mark;
    // By a lookup, or by a rule before the marks no lookup placed.
    bool placed;

    // Moves the glyph by (dx, dy) and widens its advance by dAdvance; the
    // ink is left as it was.
    void shift(int32_t dx, int32_t dy, int32_t dAdvance = 0);
    // Moves the glyph so that its ink starts at (left, bottom).
    void moveInk(int32_t left, int32_t bottom);
};

// Whether a part after index is attached by matching points: a glyph of
// other points at index would renumber the points those attachments name.
bool laterPointsNamed(const std::vector<Part>& parts, size_t index);

// Straight lines between an outline's points, off-curve points taken as
// corners: close enough to tell where two outlines come near each other.
struct Segment {
    int32_t x0, y0, x1, y1;
};

// The x where the segments cross height y: the least or the greatest.
std::optional<int32_t> crossing(const std::vector<Segment>& segments, int32_t y, bool least);

// The font's glyphs as the placement rules find and measure them.
class PlacementGlyphs {
public:
    // Made before the run adds its glyphs: those after the font's own. With
    // an instance, glyphs and strings are measured where it lies.
    PlacementGlyphs(OpenType::Font& font, const GlyphNameList& names, const CharacterClasses& classes,
                    PlacementInstance* instance = nullptr);

    OpenType::Font& font() const { return font_; }
    int32_t unitsPerEm() const;

    // The parts of a string shaped from the decomposition.
    std::vector<Part> parts(LegacyGlyphString& string, const std::vector<uint32_t>& decomposition,
                            const CharacterClasses& classes);
    // The glyph as measured: the font's, or the instance's.
    OpenType::GlyphPtr glyphAt(OpenType::GlyphId glyph);
    // The ink of a glyph drawn at (x, y).
    Ink inkOf(OpenType::GlyphId glyph, int32_t x, int32_t y);
    // The outline of a part's glyph where its ink lies, moved by (dx, dy).
    std::vector<Segment> outlineOf(const Part& part, int32_t dx, int32_t dy);

    // The glyph of a character: the font's own mapping, else a glyph named as
    // glyphlist.txt or "uni" names it or, for a modifier symbol or a Greek
    // character, after its character name, else the composite the run added
    // for it; 0 when there is none.
    OpenType::GlyphId glyphOf(uint32_t codePoint);
    // The font's glyph of the name; 0 when there is none.
    OpenType::GlyphId glyphNamed(const util::shared_string& name);
    // The first of the font's glyph names, in byte order, that begins with
    // the prefix; empty when none does.
    util::shared_string firstNameStartingWith(const util::shared_string& prefix);

private:
    const std::map<util::shared_string, OpenType::GlyphId>& glyphsByName();

    OpenType::Font& font_;
    const GlyphNameList& names_;
    const CharacterClasses& classes_;
    OpenType::GlyphId ownGlyphCount_;
    PlacementInstance* instance_;
    std::map<util::shared_string, OpenType::GlyphId> glyphsByName_;
};

#endif
