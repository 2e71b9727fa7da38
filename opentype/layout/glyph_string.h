#ifndef OPENTYPE_LAYOUT_GLYPH_STRING_H
#define OPENTYPE_LAYOUT_GLYPH_STRING_H

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

#include "opentype/core/tag.h"
#include "opentype/core/types.h"
#include "opentype/variations/variation_deltas.h"
#include "util/counted_ptr.h"

namespace OpenType {

class LayoutFont;
class Anchor;
struct AnchorWithDevices;
class AlternateSelector;
class Coverage;
class GlyphElement;

using GlyphElementPtr = util::counted_ptr<GlyphElement>;

// A pair of design-unit coordinates: a point, an offset or an adjustment.
struct Coordinates {
    int16_t x = 0;
    int16_t y = 0;

    friend bool operator==(const Coordinates& a, const Coordinates& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const Coordinates& a, const Coordinates& b) { return !(a == b); }
};

// What a lookup steps over: its 16-bit lookup flag and, for a lookup that
// filters marks by a GDEF mark glyph set (full layout mode only), that set.
struct LookupFlag {
    // Not explicit: a plain 16-bit flag is a LookupFlag that filters no marks.
    LookupFlag(uint16_t bits = 0) : bits(bits) {}
    // markSet null: the set does not exist, so no mark passes.
    LookupFlag(uint16_t bits, const Coverage* markSet) : bits(bits), filtersMarks(true), markSet(markSet) {}

    uint16_t bits;
    bool filtersMarks = false;
    const Coverage* markSet = nullptr;

    // Whether a lookup of this flag steps over the glyph, of these GDEF
    // classes.
    bool skips(GlyphId glyph, uint16_t glyphClass, uint16_t markAttachClass) const;

    friend bool operator==(const LookupFlag& a, const LookupFlag& b) {
        return a.bits == b.bits && a.filtersMarks == b.filtersMarks && a.markSet == b.markSet;
    }
};

// Whether a lookup of this flag steps over the glyph alone, with the classes
// the font's GDEF gives it (none when GDEF cannot be decoded).
bool lookupSkips(LayoutFont& font, GlyphId glyph, const LookupFlag& flag);

// The glyphs being shaped, in reading order. GSUB lookups rewrite the string,
// GPOS lookups position its elements. The elements live in a linked list, so
// a position stays valid while elements elsewhere are inserted or removed.
class GlyphString {
public:
    using ElementList = std::list<GlyphElementPtr>;
    using Position = ElementList::iterator;

    // A list position that steps over the elements its lookup flag ignores.
    // Equality compares positions only, not flags.
    class Iterator {
    public:
        Iterator() = default;
        Iterator(GlyphString* string, Position position, LookupFlag flag)
            : string_(string), position_(position), flag_(flag) {}

        // Next position whose element the flag does not ignore, or the end.
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator previous = *this;
            ++*this;
            return previous;
        }
        // Previous position whose element the flag does not ignore. Has no
        // bound: step back only from after a known non-ignored element.
        Iterator& operator--();
        Iterator operator--(int) {
            Iterator previous = *this;
            --*this;
            return previous;
        }
        // The next list position, ignored or not.
        Iterator& step() {
            ++position_;
            return *this;
        }

        GlyphElement& operator*() const { return **position_; }
        GlyphElement* operator->() const { return position_->get(); }
        const GlyphElementPtr& element() const { return *position_; }

        bool atEnd() const { return position_ == string_->elements_.end(); }
        Position position() const { return position_; }
        const LookupFlag& flag() const { return flag_; }
        GlyphString* string() const { return string_; }

        friend bool operator==(const Iterator& a, const Iterator& b) { return a.position_ == b.position_; }
        friend bool operator!=(const Iterator& a, const Iterator& b) { return a.position_ != b.position_; }

    private:
        GlyphString* string_ = nullptr;
        Position position_;
        LookupFlag flag_;
    };

    explicit GlyphString(LayoutFont* font);
    GlyphString(const GlyphString&) = delete;
    GlyphString& operator=(const GlyphString&) = delete;

    // A new element for glyph; subclasses make their own kind of element.
    virtual GlyphElementPtr createElement(GlyphId glyph);
    // Called between the substitution and the positioning lookups.
    virtual void substitutionsDone() {}
    virtual ~GlyphString();

    // Appends one element per code point; unmapped code points get glyph 0.
    // The string's budgets are then set from its length.
    void fill(const std::vector<uint32_t>& codePoints);

    // Takes count steps of lookup work from the budget of the string; fails
    // once the lookups applied to it have taken too many (see limits.h).
    void chargeSteps(uint64_t count = 1) {
        operations_ += count;
        if (operations_ > operationLimit_) throwBudgetSpent();
    }

    Iterator begin(LookupFlag lookupFlag);
    Iterator end(LookupFlag lookupFlag) { return Iterator(this, elements_.end(), lookupFlag); }

    Iterator replaceGlyph(Iterator position, GlyphId glyph);
    // Merges the components from first up to last (exclusive) into one
    // ligature glyph at first. Elements the flag ignores stay in place after
    // the ligature; marks among them record how many components followed.
    Iterator ligate(Iterator first, Iterator last, GlyphId ligatureGlyph);
    // Replaces the glyph at position by a sequence: an empty one deletes the
    // element and returns the following list position; otherwise returns
    // position, with the further glyphs inserted after it.
    Iterator substituteMultiple(Iterator position, const std::vector<GlyphId>& glyphs);
    // Full layout mode: turns the offsets that attached elements hold
    // relative to their targets into offsets from their own pen positions,
    // once the lookups are done. A cursive chain passes its vertical offset
    // down from its root, which may come after the glyphs hanging from it.
    void resolveAttachments();

    // Runs the selected substitution lookups, substitutionsDone and the
    // selected positioning lookups of the font over the string.
    void applyLookups(const Tag& script, const Tag& language, const std::vector<Tag>& featureTags,
                      AlternateSelector& selector);

    LayoutFont* font() const noexcept { return font_; }
    const ElementList& elements() const noexcept { return elements_; }

private:
    [[noreturn]] void throwBudgetSpent() const;

    LayoutFont* font_;
    ElementList elements_;
    size_t maxLength_;
    uint64_t operationLimit_;
    uint64_t operations_ = 0;
};

// One glyph of a glyph string with its GDEF classes and its positioning.
class GlyphElement {
public:
    // The glyph classes GDEF gives; 0 is none.
    static constexpr uint16_t baseGlyph = 1;
    static constexpr uint16_t ligatureGlyph = 2;
    static constexpr uint16_t markGlyph = 3;

    GlyphElement(GlyphId glyph, LayoutFont* font);
    GlyphElement(const GlyphElement&) = delete;
    GlyphElement& operator=(const GlyphElement&) = delete;

    virtual Coordinates anchorPoint(const Anchor& anchor);
    // Applied to placements and advances before they take effect.
    virtual Coordinates transform(Coordinates point) { return point; }
    virtual ~GlyphElement();
    // (Re)initialises the element for glyph: classes, width, no offset.
    virtual void setGlyphId(GlyphId glyph);
    // Replaces the offset by the placement (in full layout mode, adds it to
    // the offset of an attached mark) and adds the x advance to the width,
    // which does not go below 0.
    virtual void adjustPosition(int16_t xPlacement, int16_t yPlacement, int16_t xAdvance, int16_t yAdvance);
    // Puts this element's mark anchor on the base anchor of the element at
    // basePosition, which lies before this one in the same string. In full
    // layout mode the offset stays relative to that element until the string
    // resolves its attachments, so that advances adjusted later, such as
    // marks' advances zeroed, move the mark with its base as layout engines do.
    // A font that follows variations varies the offset by the anchors'
    // contour points or device tables.
    virtual void attachTo(const AnchorWithDevices& markAnchor, const GlyphString::Iterator& basePosition,
                          const AnchorWithDevices& baseAnchor);
    virtual uint16_t advance() { return advance_; }
    virtual Coordinates offset() { return offset_; }

    // Where the font tracks variations (full layout mode, a variable font):
    // how the offset and the advance vary over the design space.
    const VariationVector& offsetVariation() const noexcept { return offsetVariation_; }
    const VariationDeltas& advanceVariation() const noexcept { return advanceVariation_; }
    // The variation of a value record's placement and advance; called just
    // before adjustPosition applies its values.
    void adjustVariation(const VariationDeltas& xPlacement, const VariationDeltas& yPlacement,
                         const VariationDeltas& xAdvance);
    // Replaces both variations: for what works out positions beyond the
    // lookups.
    void setVariation(VariationVector offset, VariationDeltas advance) {
        offsetVariation_ = std::move(offset);
        advanceVariation_ = std::move(advance);
    }
    // How an anchor on this element's glyph varies: by its device tables or
    // with the contour point it names.
    VariationVector anchorVariation(const AnchorWithDevices& anchor);

    GlyphId glyphId() const noexcept { return glyphId_; }
    uint16_t glyphClass() const noexcept { return glyphClass_; }
    uint16_t markAttachClass() const noexcept { return markAttachClass_; }
    uint16_t componentsAfter() const noexcept { return componentsAfter_; }
    LayoutFont* font() const noexcept { return font_; }

    // Whether a lookup attached this element, to a base or cursively.
    bool attached() const noexcept { return attached_; }
    // Full layout mode: the element this one's offset is relative to, until
    // resolved; null otherwise.
    const GlyphElement* attachmentTarget() const noexcept { return target_; }
    // Cursive attachment (full layout mode): the element whose vertical
    // offset this one's adds to, until resolved; null otherwise.
    GlyphElement* cursiveParent() const noexcept { return cursive_ ? target_ : nullptr; }
    // Hangs this element from parent by a vertical offset of y relative to it;
    // later adjustments add to the offset, as for an attached mark.
    void hangFrom(GlyphElement* parent, int16_t y);
    // Ends a cursive attachment of this element; its vertical offset is 0.
    void unhang();
    // What cursive attachment sets directly: the advance of a glyph that
    // ends at its exit anchor, the offset of one that starts at its entry.
    void setAdvance(uint16_t advance) noexcept { advance_ = advance; }
    void setOffset(Coordinates offset) noexcept { offset_ = offset; }
    // Where a glyph is drawn in the string: its pen position plus its offset.
    struct Place {
        int32_t x;
        int32_t y;
        VariationVector variation;
    };
    // Takes the offset from the pen position, given where the target is; a
    // cursively attached element takes only the target's vertical offset.
    void resolveAttachment(const Place& target, int32_t pen, const VariationDeltas& penVariation);

    bool isIgnored(const LookupFlag& lookupFlag) const {
        // Most elements have no class, or meet a flag that skips none.
        if (glyphClass_ == 0 || (lookupFlag.bits == 0 && !lookupFlag.filtersMarks)) return false;
        return isIgnoredByClass(lookupFlag);
    }
    // Counts ligature components after this element's; marks only.
    void addComponentsAfter(uint16_t n);
    void subtractComponentsAfter(uint16_t n) { componentsAfter_ = static_cast<uint16_t>(componentsAfter_ - n); }

private:
    void classify();
    bool isIgnoredByClass(const LookupFlag& lookupFlag) const;

    GlyphId glyphId_ = 0;
    uint16_t glyphClass_ = 0;
    uint16_t markAttachClass_ = 0;
    uint16_t componentsAfter_ = 0;
    LayoutFont* font_;
    uint16_t advance_ = 0;
    Coordinates offset_;
    VariationDeltas advanceVariation_;
    VariationVector offsetVariation_;
    bool attached_ = false;
    // Whether target_ is a cursive parent rather than a mark's base.
    bool cursive_ = false;
    GlyphElement* target_ = nullptr;
};

// Inline: every pass of every lookup steps with it.
inline GlyphString::Iterator& GlyphString::Iterator::operator++() {
    do {
        ++position_;
    } while (!atEnd() && (*position_)->isIgnored(flag_));
    return *this;
}

}  // namespace OpenType

#endif
