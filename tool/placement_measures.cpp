#include "tool/placement_measures.h"

#include <algorithm>
#include <cstdlib>

#include "opentype/font/font.h"
#include "opentype/glyf/glyph.h"
#include "tool/legacy_glyph_string.h"
#include "tool/placement_parts.h"

namespace {

int32_t median(std::vector<int32_t> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The gap between a base and a mark that the font's own anchors leave, over
// a few common pairs; without anchors, a sixteenth of the em, as layout
// engines take when a font positions no marks.
void measureGaps(PlacementMeasures& measures, PlacementGlyphs& glyphs, const CharacterClasses& classes,
                 const PlacementShaping& shaping) {
    OpenType::Font& font = glyphs.font();
    int32_t fallback = glyphs.unitsPerEm() / 16;
    std::vector<int32_t> above, below;
    for (uint32_t base : {0x61u, 0x65u, 0x6Fu, 0x75u}) {
        for (uint32_t mark : {0x0301u, 0x0300u, 0x0323u}) {
            if (font.charToGlyph(base) == 0 || font.charToGlyph(mark) == 0) continue;
            LegacyGlyphString pair(&font);
            pair.fill({base, mark});
            pair.applyLookups(shaping.script, shaping.language, shaping.features, shaping.selector);
            std::vector<Part> placed = glyphs.parts(pair, {base, mark}, classes);
            if (placed.size() != 2 || !placed[1].element->attached() || placed[0].ink.empty || placed[1].ink.empty)
                continue;
            if (mark == 0x0323)
                below.push_back(placed[0].ink.bottom - placed[1].ink.top);
            else
                above.push_back(placed[1].ink.bottom - placed[0].ink.top);
        }
    }
    measures.gapAbove = above.empty() ? fallback : median(above);
    measures.gapBelow = below.empty() ? fallback : median(below);
}

// Fonts that draw each spacing accent as its combining mark's outline moved
// right into one advance (as if the mark stood over a letter of that width)
// show it in the spacing accents that need no decomposition: most of those
// drawn as wide as their mark moved alike into one advance.
void measureAccentShift(PlacementMeasures& measures, PlacementGlyphs& glyphs) {
    static constexpr std::pair<uint32_t, uint32_t> accents[] = {
        {0x02D8, 0x0306}, {0x02D9, 0x0307}, {0x02DA, 0x030A}, {0x02DB, 0x0328}, {0x02DC, 0x0303},
        {0x02DD, 0x030B}, {0x02C6, 0x0302}, {0x02C7, 0x030C}, {0x0060, 0x0300},
    };
    OpenType::Font& font = glyphs.font();
    int32_t unitsPerEm = glyphs.unitsPerEm();
    std::vector<int32_t> shifts, advances;
    for (const auto& [spacing, mark] : accents) {
        OpenType::GlyphId spacingGlyph = glyphs.glyphOf(spacing), markGlyph = font.charToGlyph(mark);
        if (spacingGlyph == 0 || markGlyph == 0) continue;
        Ink drawn = glyphs.inkOf(spacingGlyph, 0, 0), own = glyphs.inkOf(markGlyph, 0, 0);
        if (drawn.empty || own.empty || std::abs(drawn.width() - own.width()) > unitsPerEm / 100) continue;
        shifts.push_back(drawn.left - own.left);
        advances.push_back(glyphs.glyphAt(spacingGlyph)->metric().advanceWidth);
    }
    if (shifts.size() < 3) return;
    int32_t shift = median(shifts), advance = median(advances);
    size_t alike = 0;
    for (size_t i = 0; i < shifts.size(); ++i)
        if (std::abs(shifts[i] - shift) <= unitsPerEm / 64 && advances[i] == advance) ++alike;
    if (alike * 4 >= shifts.size() * 3) measures.accentShift = PlacementMeasures::AccentShift{shift, advance};
}

// The side bearings most of the font's spacing accents share: the median,
// which one hung differently (Charis SIL's ogonek, under a letter's right
// side) does not move.
void measureSpacingAccents(PlacementMeasures& measures, PlacementGlyphs& glyphs) {
    std::vector<int32_t> left, right;
    for (uint32_t codePoint = 0x02D8; codePoint <= 0x02DD; ++codePoint) {
        OpenType::GlyphId glyph = glyphs.glyphOf(codePoint);
        if (glyph == 0) continue;
        Ink ink = glyphs.inkOf(glyph, 0, 0);
        if (ink.empty) continue;
        left.push_back(ink.left);
        right.push_back(glyphs.glyphAt(glyph)->metric().advanceWidth - ink.right);
    }
    if (!left.empty()) measures.accentBearings = std::make_pair(median(left), median(right));
    measureAccentShift(measures, glyphs);
    OpenType::GlyphId grave = glyphs.glyphOf(0x0060);
    Ink ink = grave == 0 ? Ink() : glyphs.inkOf(grave, 0, 0);
    if (!ink.empty)
        measures.grave =
            PlacementMeasures::Grave{int32_t(glyphs.glyphAt(grave)->metric().advanceWidth), (ink.left + ink.right) / 2};
}

}  // namespace

PlacementMeasures PlacementMeasures::of(PlacementGlyphs& glyphs, const CharacterClasses& classes,
                                        const PlacementShaping& shaping) {
    PlacementMeasures measures;
    measureGaps(measures, glyphs, classes, shaping);
    measureSpacingAccents(measures, glyphs);
    OpenType::GlyphId tonos = glyphs.glyphOf(0x0384);
    if (tonos != 0) {
        Ink ink = glyphs.inkOf(tonos, 0, 0);
        if (!ink.empty) {
            measures.tonosTop = ink.top;
            measures.tonosAdvance = glyphs.glyphAt(tonos)->metric().advanceWidth;
        }
    }
    return measures;
}
