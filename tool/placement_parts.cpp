/*
 * Turns a shaped string into parts that carry a pen position and an ink box in font units, for
 * placement rules to compare and move. Measuring goes through glyphAt, so with an instance the
 * boxes and outlines are those of its location. Moving a part changes the string's element itself,
 * and only moveInk keeps the recorded ink in step. Glyphs are found by character or by name, with
 * the glyph count taken at construction telling the font's own glyphs from added ones.
 */
#include "tool/placement_parts.h"

#include <algorithm>

#include "opentype/font/font.h"
#include "opentype/glyf/glyph.h"
#include "opentype/tables/head_table.h"
#include "tool/character_classes.h"
#include "tool/glyph_names.h"
#include "tool/legacy_glyph_string.h"
#include "tool/placement_instance.h"
#include "tool/unicode_data.h"

void Ink::include(const Ink& other) {
    // An empty box holds zeros, which min and max would take for ink at the origin.
    if (other.empty) return;
    if (empty) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    bottom = std::min(bottom, other.bottom);
    right = std::max(right, other.right);
    top = std::max(top, other.top);
}

bool Ink::overlaps(const Ink& other) const {
    // The comparisons are strict, so boxes that only touch, one ending at 100 where the other
    // starts, do not overlap.
    return left < other.right && other.left < right && bottom < other.top && other.bottom < top;
}

// Full layout mode adds an adjustment of an attached element to its
// placement; otherwise the placement replaces the offset.
void Part::shift(int32_t dx, int32_t dy, int32_t dAdvance) {
    OpenType::Coordinates offset = element->offset();
    bool adds = element->attached() && element->font()->layoutPolicy().movesAttachedMarks;
    // With an offset of 40 and a dx of 5, this passes 5 where adjustPosition adds and 45 where it
    // replaces.
    int32_t x = adds ? dx : offset.x + dx;
    int32_t y = adds ? dy : offset.y + dy;
    element->adjustPosition(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(dAdvance), 0);
}

void Part::moveInk(int32_t left, int32_t bottom) {
    // Without ink there is no corner to bring to the target, so the glyph stays where it is.
    if (ink.empty) return;
    int32_t dx = left - ink.left;
    int32_t dy = bottom - ink.bottom;
    shift(dx, dy);
    ink.left += dx;
    ink.right += dx;
    ink.bottom += dy;
    ink.top += dy;
}

bool laterPointsNamed(const std::vector<Part>& parts, size_t index) {
    // The cast is unchecked: it relies on the elements coming from a LegacyGlyphString, as those
    // from parts() do.
    for (size_t i = index + 1; i < parts.size(); ++i)
        if (static_cast<LegacyGlyphElement*>(parts[i].element)->childPoint() != LegacyGlyphElement::noPoint)
            return true;
    return false;
}

std::optional<int32_t> crossing(const std::vector<Segment>& segments, int32_t y, bool least) {
    std::optional<int32_t> found;
    for (const Segment& s : segments) {
        // Ends count as crossings, so a height that passes exactly through a corner is still
        // found.
        if ((y < s.y0 && y < s.y1) || (y > s.y0 && y > s.y1)) continue;
        // A level segment lies wholly at y and would divide by zero, so its outer end is taken.
        // Otherwise x is interpolated: from (0, 0) to (100, 40), height 10 gives 0 + 100 * 10 / 40
        // = 25.
        int32_t x = s.y0 == s.y1 ? (least ? std::min(s.x0, s.x1) : std::max(s.x0, s.x1))
                                 : s.x0 + (s.x1 - s.x0) * (y - s.y0) / (s.y1 - s.y0);
        if (!found || (least ? x < *found : x > *found)) found = x;
    }
    return found;
}

PlacementGlyphs::PlacementGlyphs(OpenType::Font& font, const GlyphNameList& names, const CharacterClasses& classes,
                                 PlacementInstance* instance)
    : font_(font), names_(names), classes_(classes), ownGlyphCount_(font.numGlyphs()), instance_(instance) {}

int32_t PlacementGlyphs::unitsPerEm() const { return font_.head(true)->unitsPerEm(); }

std::vector<Part> PlacementGlyphs::parts(LegacyGlyphString& string, const std::vector<uint32_t>& decomposition,
                                         const CharacterClasses& classes) {
    // Must come before the offsets and advances are read below, which are then those of the
    // instance.
    if (instance_ != nullptr) instance_->locate(string);
    std::vector<Part> result;
    // Code points are known while substitution kept one glyph per code point.
    bool oneToOne = string.elements().size() == decomposition.size();
    int32_t pen = 0;
    for (const OpenType::GlyphElementPtr& element : string.elements()) {
        // One part is pushed per element, so the size of result is the index of the current
        // element. With code point 0, the glyph class is left to tell marks.
        uint32_t codePoint = oneToOne ? decomposition[result.size()] : 0;
        OpenType::Coordinates offset = element->offset();
        // The first element is not taken as a mark, whatever its class, since it has no base
        // before it.
        bool mark = !result.empty() && (element->glyphClass() == OpenType::GlyphElement::markGlyph ||
                                        classes.combiningClass(codePoint) != 0);
        // The part keeps a plain pointer, so the string must outlive it and keep its elements.
        Part part{element.get(), codePoint,
                  pen,           inkOf(element->glyphId(), pen + offset.x, offset.y),
                  mark,          element->attached() || offset != OpenType::Coordinates()};
        result.push_back(part);
        // An offset moves only its own glyph: at pen 500 with offset -120 the glyph is drawn from
        // 380, yet the next one starts at 500 plus the advance.
        pen += element->advance();
    }
    return result;
}

OpenType::GlyphPtr PlacementGlyphs::glyphAt(OpenType::GlyphId glyph) {
    return instance_ != nullptr ? instance_->glyph(glyph) : font_.glyph(glyph);
}

Ink PlacementGlyphs::inkOf(OpenType::GlyphId glyph, int32_t x, int32_t y) {
    OpenType::GlyphPtr outline = glyphAt(glyph);
    Ink ink;
    if (outline->isEmpty()) return ink;
    outline->refreshBounds();
    const OpenType::BoundingBox& box = outline->bounds();
    // The composite puts the left side bearing, not the outline's minimum,
    // at the glyph's position.
    ink.left = x + outline->metric().leftSideBearing;
    // For x 100, a bearing of 20 and an outline from 30 to 330, the ink runs from 120 to 420, not
    // from 130 to 430.
    ink.right = ink.left + (box.xMax - box.xMin);
    ink.bottom = y + box.yMin;
    ink.top = y + box.yMax;
    ink.empty = false;
    return ink;
}

std::vector<Segment> PlacementGlyphs::outlineOf(const Part& part, int32_t dx, int32_t dy) {
    std::vector<Segment> result;
    OpenType::GlyphPtr glyph = glyphAt(part.element->glyphId());
    if (glyph->isEmpty()) return result;
    glyph->refreshBounds();
    // Works back from the recorded ink to the glyph's origin, so a part moved by moveInk is
    // outlined at its new place. The ink must belong to the glyph the element now has.
    int32_t x = part.ink.left - glyph->bounds().xMin + dx;
    int32_t y = part.ink.bottom - glyph->bounds().yMin + dy;
    OpenType::Outline outline = glyph->points();
    const std::vector<OpenType::GlyphPoint>& points = outline.points();
    uint32_t start = 0;
    for (uint32_t end : outline.contourEnds()) {
        // Contour ends are exclusive: ends 4 and 8 give points 0 to 3 and 4 to 7, and the last
        // point of a contour joins back to its start.
        for (uint32_t i = start; i < end; ++i) {
            const OpenType::GlyphPoint& a = points[i];
            const OpenType::GlyphPoint& b = points[i + 1 < end ? i + 1 : start];
            result.push_back({a.x + x, a.y + y, b.x + x, b.y + y});
        }
        start = end;
    }
    return result;
}

// The font's own drawing of a character comes before the composite the run
// made of it, whichever of them the run reaches first.
OpenType::GlyphId PlacementGlyphs::glyphOf(uint32_t codePoint) {
    OpenType::GlyphId mapped = font_.charToGlyph(codePoint);
    // Ids count from 0, so in a font that had 500 glyphs at construction, id 500 is the first
    // added one.
    if (mapped != 0 && mapped < ownGlyphCount_) return mapped;
    for (const util::shared_string& name :
         {names_.nameFor(codePoint), "uni" + codePointDigits(codePoint), classes_.characterGlyphName(codePoint)})
        if (!name.empty())
            if (OpenType::GlyphId glyph = glyphNamed(name)) return glyph;
    // Here mapped is either 0 or a glyph added after construction.
    return mapped;
}

// The font's own glyphs only: the glyphs the run adds come later.
const std::map<util::shared_string, OpenType::GlyphId>& PlacementGlyphs::glyphsByName() {
    // Filled on the first call and kept, so later additions to the font are not seen. Where a name
    // repeats, emplace keeps the lowest id.
    if (glyphsByName_.empty()) {
        const OpenType::GlyphList& glyphs = font_.glyphs();
        for (size_t i = 0; i < glyphs.size(); ++i)
            glyphsByName_.emplace(glyphs[i]->name(), static_cast<OpenType::GlyphId>(i));
    }
    return glyphsByName_;
}

OpenType::GlyphId PlacementGlyphs::glyphNamed(const util::shared_string& name) {
    // The call fills the map before the end iterator below is compared. A result of 0 can also be
    // glyph 0 found by its own name.
    auto found = glyphsByName().find(name);
    return found != glyphsByName_.end() ? found->second : 0;
}

util::shared_string PlacementGlyphs::firstNameStartingWith(const util::shared_string& prefix) {
    // Names sharing a prefix sort together, starting at its lower bound: among acute, acute.cap
    // and breve, the prefix "acute." lands on acute.cap. The length test keeps std::equal from
    // reading past a shorter name.
    auto found = glyphsByName().lower_bound(prefix);
    if (found == glyphsByName_.end() || found->first.length() < prefix.length() ||
        !std::equal(prefix.begin(), prefix.end(), found->first.begin()))
        return util::shared_string();
    return found->first;
}
