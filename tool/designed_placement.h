#ifndef TOOL_DESIGNED_PLACEMENT_H
#define TOOL_DESIGNED_PLACEMENT_H

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "opentype/core/tag.h"
#include "opentype/core/types.h"
#include "util/shared_string.h"

class GlyphNameList;
class LegacyGlyphString;
namespace OpenType {
class AlternateSelector;
class Font;
class GlyphElement;
}  // namespace OpenType

// Where the composites' components go after shaping: as the font's lookups
// put them (shaped), or, where the lookups leave the case open, as type
// designers draw the precomposed characters (designed).
enum class Placement { shaped, designed };

// The placement a QUILVANE_PLACEMENT value names: unset, empty or "shaped" is
// shaped, "designed" is designed; any other value names none.
std::optional<Placement> placementNamed(const char* name);

// What the rules ask of "UnicodeData.txt": the combining classes that are
// not 0, and the capital letters (general category Lu).
class CharacterClasses {
public:
    static CharacterClasses read(const util::shared_string& fileName);
    uint8_t combiningClass(uint32_t codePoint) const;
    bool isCapital(uint32_t codePoint) const { return capitals.count(codePoint) != 0; }

    std::unordered_map<uint32_t, uint8_t> combining;
    std::unordered_set<uint32_t> capitals;
};

// The designed placement of one font: after shaping, it moves what no lookup
// placed and follows the conventions that lookups cannot express. What a
// lookup attached stays where it is, except where a convention puts a whole
// accent elsewhere (spacing accents, accented Greek capitals).
class DesignedPlacement {
public:
    DesignedPlacement(OpenType::Font& font, const GlyphNameList& names, CharacterClasses classes);

    // How the strings are shaped: their range's script, language and
    // features, and the choice of alternates.
    struct Shaping {
        const OpenType::Tag& script;
        const OpenType::Tag& language;
        const std::vector<OpenType::Tag>& features;
        OpenType::AlternateSelector& selector;
    };

    // The code points to shape for a character: its decomposition, but for
    // the conventions that spell a character with other marks than Unicode
    // decomposes it into, where the font has them.
    std::vector<uint32_t> spelling(uint32_t character, const std::vector<uint32_t>& decomposition) const;

    // Places the components of a string shaped from the decomposition of
    // character; the first string also measures the font as shaping puts its
    // marks.
    void apply(LegacyGlyphString& string, const std::vector<uint32_t>& decomposition, uint32_t character,
               const Shaping& shaping);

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
    };
    // One element of the string with what the rules ask of it.
    struct Part {
        OpenType::GlyphElement* element;
        uint32_t codePoint;
        int32_t pen;
        Ink ink;
        bool mark;
        // By a lookup, or by a rule before the marks no lookup placed.
        bool placed;
    };

private:
    std::vector<Part> parts(LegacyGlyphString& string, const std::vector<uint32_t>& decomposition);
    Ink inkOf(OpenType::GlyphId glyph, int32_t x, int32_t y);
    bool isMark(const OpenType::GlyphElement& element, uint32_t codePoint) const;

    bool placeSpacingAccent(std::vector<Part>& parts, bool greek);
    int32_t accentTopBesideCapitals(int32_t height, std::optional<int32_t> capital = std::nullopt);
    bool placeGreekCapitalAccent(std::vector<Part>& parts);
    std::optional<int32_t> takeSpacingForm(std::vector<Part>& parts, std::vector<Part*>& accents);
    void takeAdscript(std::vector<Part>& parts);
    bool arrangeSideBySide(const std::vector<Part*>& accents, bool levelTops);
    void separateBreathingAndAccent(std::vector<Part>& parts);
    bool placeApostropheCaron(std::vector<Part>& parts);
    OpenType::GlyphId apostropheCaron();
    void placeOpenMarks(std::vector<Part>& parts);
    void stackMarksOnOneSpot(std::vector<Part>& parts);

    // Moves a part's glyph so that its ink starts at (left, bottom).
    static void moveInk(Part& part, int32_t left, int32_t bottom);

    // The glyph of a character: the font's mapping, else a glyph named as
    // glyphlist.txt or "uni" names it; 0 when there is none.
    OpenType::GlyphId glyphOf(uint32_t codePoint);
    OpenType::GlyphId glyphNamed(const util::shared_string& name);
    // The font's capital form of a mark's glyph, by name; 0 when it has none.
    OpenType::GlyphId capitalForm(const Part& mark);
    void takeCapitalForms(std::vector<Part>& parts);
    static bool laterPointsNamed(const std::vector<Part>& parts, size_t index);
    void measure(const Shaping& shaping);
    void measureGaps(const Shaping& shaping);
    void measureSpacingAccents();
    void measureAccentShift();

    OpenType::Font& font_;
    const GlyphNameList& names_;
    CharacterClasses classes_;
    std::map<util::shared_string, OpenType::GlyphId> glyphsByName_;
    bool measured_ = false;
    int32_t gapAbove_ = 0;
    int32_t gapBelow_ = 0;
    // The side bearings of the font's spacing accents.
    std::optional<std::pair<int32_t, int32_t>> accentBearings_;
    // Where the font draws its spacing accents as its combining marks moved
    // right by one distance into one advance: that distance and advance.
    struct AccentShift {
        int32_t shift;
        int32_t advance;
    };
    std::optional<AccentShift> accentShift_;
    // The top of the font's spacing tonos, where accents left of capitals go.
    std::optional<int32_t> tonosTop_;
    std::optional<int32_t> tonosAdvance_;
};

#endif
