/*
 * Holds the run of glyphs being shaped and the edits lookups make to it. Code points become
 * elements through the font's character map; substitutions then replace, merge or split elements
 * in the linked list, and positioning sets their offsets and advances. Each element caches its
 * GDEF classes, which decide whether a lookup flag steps over it. Where the layout policy keeps
 * marks on anchors, offsets stay relative to a target element until resolveAttachments, which must
 * run after advances are final. List edits and walks draw on a length limit and a step budget,
 * both set from the length by fill.
 */
#include "opentype/layout/glyph_string.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "opentype/core/exception.h"
#include "opentype/core/limits.h"
#include "opentype/glyf/glyph.h"
#include "opentype/layout/anchor.h"
#include "opentype/layout/coverage.h"
#include "opentype/layout/layout_font.h"

namespace OpenType {

namespace {

// The lookup flag bits that skip glyph classes.
constexpr uint16_t ignoreBaseGlyphs = 0x0002;
constexpr uint16_t ignoreLigatures = 0x0004;
constexpr uint16_t ignoreMarks = 0x0008;

}  // namespace

// --- Iterator

GlyphString::Iterator& GlyphString::Iterator::operator--() {
    // Moving before testing lets the walk start at the end position, which is never dereferenced
    // itself.
    do {
        --position_;
    } while ((*position_)->isIgnored(flag_));
    return *this;
}

// --- GlyphString

GlyphString::GlyphString(LayoutFont* font)
    : font_(font), maxLength_(limits::minStringLengthLimit), operationLimit_(limits::minOperationsLimit) {}

GlyphString::~GlyphString() = default;

// Both fill and substituteMultiple make their elements through this virtual call, so a subclass's
// kind of element is used for inserted glyphs too.
GlyphElementPtr GlyphString::createElement(GlyphId glyph) { return util::make_counted<GlyphElement>(glyph, font_); }

void GlyphString::fill(const std::vector<uint32_t>& codePoints) {
    for (uint32_t codePoint : codePoints) elements_.push_back(createElement(font_->charToGlyph(codePoint)));
    // The length is that of the whole string, not just of the code points appended by this call.
    // Short strings get the minimum limits, so an empty string still has a budget.
    size_t length = elements_.size();
    maxLength_ = std::max<size_t>(length * limits::stringGrowthFactor, limits::minStringLengthLimit);
    operationLimit_ = std::max<uint64_t>(uint64_t(length) * limits::operationsPerGlyph, limits::minOperationsLimit);
}

void GlyphString::throwBudgetSpent() const {
    throw Exception("Lookups applied to the glyph string took more than " +
                    util::shared_string(static_cast<uint32_t>(operationLimit_)) + " steps");
}

void GlyphString::applyLookups(const Tag& script, const Tag& language, const std::vector<Tag>& featureTags,
                               AlternateSelector& selector) {
    font_->applyLookups(*this, script, language, featureTags, selector);
}

// Charges a step for each ignored element it passes at the start. Iterator's operator++ charges
// nothing. The result is the end position when the flag ignores every element.
GlyphString::Iterator GlyphString::begin(LookupFlag lookupFlag) {
    Position first = elements_.begin();
    while (first != elements_.end() && (*first)->isIgnored(lookupFlag)) {
        ++first;
        chargeSteps();
    }
    return Iterator(this, first, lookupFlag);
}

// Setting the glyph resets the element's advance, offset, attachment and component count, so
// positioning applied earlier is lost. The list node stays, and iterators to it remain valid.
GlyphString::Iterator GlyphString::replaceGlyph(Iterator position, GlyphId glyph) {
    position->setGlyphId(glyph);
    return position;
}

// Walks backwards from just before last to first, so that each mark met already knows how many
// components were removed after it. With A m1 B m2 C, C is erased, m2 gets 1, B is erased and m1
// gets 2, leaving the ligature, m1, m2. Here last must lie after first, or the walk never meets
// its stopping point.
GlyphString::Iterator GlyphString::ligate(Iterator first, Iterator last, GlyphId ligatureGlyph) {
    uint16_t componentsAfter = 0;
    Position position = last.position();
    --position;
    while (position != first.position()) {
        GlyphElement& element = **position;
        if (element.isIgnored(first.flag())) {
            element.addComponentsAfter(componentsAfter);
            --position;
        } else {
            // erase returns the element after the removed one, possibly the end; stepping back
            // from there gives the one before it, which exists because first is never erased.
            position = --elements_.erase(position);
            ++componentsAfter;
        }
    }
    return replaceGlyph(first, ligatureGlyph);
}

GlyphString::Iterator GlyphString::substituteMultiple(Iterator position, const std::vector<GlyphId>& glyphs) {
    // The iterator returned here is not moved past ignored elements, so it may stand on one, or at
    // the end.
    if (glyphs.empty()) return Iterator(this, elements_.erase(position.position()), position.flag());
    // One element is replaced, hence the -1: 10 elements with one replaced by 3 glyphs make 12.
    // Checking before any change leaves the string untouched when this fails.
    if (elements_.size() - 1 + glyphs.size() > maxLength_)
        throw Exception("Glyph string grown beyond " + util::shared_string(static_cast<uint32_t>(maxLength_)) +
                        " glyphs");
    chargeSteps(static_cast<uint32_t>(glyphs.size()));
    position->setGlyphId(glyphs[0]);
    Position current = position.position();
    for (size_t i = 1; i < glyphs.size(); ++i) {
        // Marks that belong to the later components of a ligature being
        // split move along with those components.
        uint16_t component = static_cast<uint16_t>(i);
        for (Position next = std::next(current); next != elements_.end(); next = std::next(current)) {
            GlyphElement& element = **next;
            if (!element.isIgnored(position.flag()) || element.componentsAfter() < component) break;
            element.subtractComponentsAfter(component);
            current = next;
        }
        current = elements_.insert(std::next(current), createElement(glyphs[i]));
    }
    return position;
}

// A mark's base comes before it, but the root of a cursive chain may come
// after the glyphs that hang from it: each element is resolved after the
// target it is relative to, following the chain of targets first. A string
// without attachments, as after the substitutions, has nothing to resolve.
namespace {

// An element of a string whose attachments are resolved, with where the pen
// stands at it.
struct PenPosition {
    // Borrowed from the string's list, which must not change while the positions are in use.
    GlyphElement* element;
    int32_t pen;
    VariationDeltas penVariation;
    // Visited before resolved: a damaged chain that loops ends where it
    // comes round.
    bool visited;
};

}  // namespace

// Strings are short and many: their elements are found by address in one
// sorted vector, which against a hash map saves 1.5 to 2.6% of a full mode
// run's instructions on DejaVu Sans, Noto Sans and Gentium Plus.
void GlyphString::resolveAttachments() {
    auto attached = [](const GlyphElementPtr& element) { return element->attachmentTarget() != nullptr; };
    if (std::none_of(elements_.begin(), elements_.end(), attached)) return;
    std::vector<PenPosition> positions;
    std::vector<std::pair<const GlyphElement*, size_t>> byAddress;
    positions.reserve(elements_.size());
    byAddress.reserve(elements_.size());
    int32_t pen = 0;
    VariationDeltas penVariation;
    // The pen positions can be gathered up front because resolving changes offsets only, never
    // advances. An element's own advance counts for the elements after it, not for itself.
    for (const GlyphElementPtr& element : elements_) {
        byAddress.emplace_back(element.get(), positions.size());
        positions.push_back({element.get(), pen, penVariation, false});
        pen += element->advance();
        penVariation += element->advanceVariation();
    }
    std::sort(byAddress.begin(), byAddress.end());
    // The position of the element's target, or none when it has none here.
    auto targetOf = [&byAddress](const GlyphElement& element) -> const size_t* {
        const GlyphElement* target = element.attachmentTarget();
        // Addresses are unique in the vector and 0 is the lowest index, so this search lands on
        // the target's entry if there is one. Only the address is compared: a target outside the
        // string is not dereferenced.
        auto found = std::lower_bound(byAddress.begin(), byAddress.end(), std::make_pair(target, size_t(0)));
        return found != byAddress.end() && found->first == target ? &found->second : nullptr;
    };
    std::vector<size_t> chain;
    for (size_t i = 0; i < positions.size(); ++i) {
        chain.clear();
        // Follows targets until one has none in the string or was visited before. A visited target
        // belongs to an earlier chain, already resolved, or to this one when the chain loops.
        for (size_t k = i; !positions[k].visited;) {
            positions[k].visited = true;
            chain.push_back(k);
            const size_t* target = targetOf(*positions[k].element);
            if (target == nullptr) break;
            k = *target;
        }
        // The chain was gathered from the hanging element towards its root, so going through it in
        // reverse gives each element a target whose offset is already final, except where a loop
        // closes.
        for (auto k = chain.rbegin(); k != chain.rend(); ++k) {
            const PenPosition& position = positions[*k];
            const size_t* target = targetOf(*position.element);
            // A root has nothing to add. An element whose target is not in this string keeps its
            // offset as it is.
            if (target == nullptr) continue;
            const PenPosition& targetPosition = positions[*target];
            Coordinates offset = targetPosition.element->offset();
            const VariationVector& variation = targetPosition.element->offsetVariation();
            position.element->resolveAttachment(
                {targetPosition.pen + offset.x, offset.y, {targetPosition.penVariation + variation.x, variation.y}},
                position.pen, position.penVariation);
        }
    }
}

// --- GlyphElement

GlyphElement::GlyphElement(GlyphId glyph, LayoutFont* font) : font_(font) { GlyphElement::setGlyphId(glyph); }

GlyphElement::~GlyphElement() = default;

Coordinates GlyphElement::anchorPoint(const Anchor& anchor) { return {anchor.x(), anchor.y()}; }

// Everything derived from the previous glyph is cleared, including any attachment of this element.
// Other elements that target this one keep pointing to it.
void GlyphElement::setGlyphId(GlyphId glyph) {
    glyphId_ = glyph;
    classify();
    componentsAfter_ = 0;
    offset_ = Coordinates();
    attached_ = false;
    cursive_ = false;
    target_ = nullptr;
    advance_ = font_->glyph(glyph)->metric().advanceWidth;
    offsetVariation_ = VariationVector();
    advanceVariation_ = font_->tracksVariations() ? font_->advanceVariation(glyph) : VariationDeltas();
}

// A damaged GDEF must not stop shaping: its error becomes a warning and the
// glyph is left without classes.
void GlyphElement::classify() {
    glyphClass_ = 0;
    markAttachClass_ = 0;
    if (font_->repeatGDEFFailure()) return;
    try {
        uint16_t glyphClass = font_->glyphClass(glyphId_);
        markAttachClass_ = glyphClass == markGlyph ? font_->markAttachClass(glyphId_) : 0;
        // Stored last: if reading the mark attachment class throws, both classes are still 0 and
        // no lookup flag skips the glyph.
        glyphClass_ = glyphClass;
    } catch (const Exception& error) {
        font_->warning(util::make_counted<Exception>(error));
    }
}

void GlyphElement::adjustPosition(int16_t xPlacement, int16_t yPlacement, int16_t xAdvance, int16_t yAdvance) {
    Coordinates placement = transform({xPlacement, yPlacement});
    // Full mode moves an attached mark from where its anchor put it, as
    // layout engines do: cedillas nudged after attachment stay attached.
    if (attached_ && font_->layoutPolicy().movesAttachedMarks) {
        placement = {static_cast<int16_t>(offset_.x + placement.x), static_cast<int16_t>(offset_.y + placement.y)};
    }
    offset_ = placement;
    // Only the x part of the transformed advance is used; yAdvance matters only as far as a
    // transform mixes it into x.
    int16_t adjustment = transform({xAdvance, yAdvance}).x;
    // The advance is unsigned, so a reduction larger than it must be caught before adding: 500
    // with -600 gives 0, while 500 with -200 gives 300. Widening first keeps the negation of
    // -32768 in range.
    if (adjustment < 0 && advance_ < -int32_t(adjustment)) {
        advance_ = 0;
    } else {
        advance_ = static_cast<uint16_t>(advance_ + adjustment);
    }
}

// For an attached element the placement's variation adds to that of its anchors; otherwise it
// replaces what was there. The advance's variation accumulates in both cases.
void GlyphElement::adjustVariation(const VariationDeltas& xPlacement, const VariationDeltas& yPlacement,
                                   const VariationDeltas& xAdvance) {
    if (attached_) {
        offsetVariation_.x += xPlacement;
        offsetVariation_.y += yPlacement;
    } else {
        offsetVariation_ = {xPlacement, yPlacement};
    }
    advanceVariation_ += xAdvance;
}

VariationVector GlyphElement::anchorVariation(const AnchorWithDevices& anchor) {
    int16_t point = anchor.anchor.contourPoint();
    // A contour point takes precedence: the anchor's device tables are read only when it names
    // none.
    if (point != Anchor::noContourPoint) return font_->pointVariation(glyphId_, static_cast<uint16_t>(point));
    return {font_->positioningDeviceVariation(anchor.devices.x), font_->positioningDeviceVariation(anchor.devices.y)};
}

void GlyphElement::attachTo(const AnchorWithDevices& markAnchor, const GlyphString::Iterator& basePosition,
                            const AnchorWithDevices& baseAnchor) {
    GlyphElement& base = *basePosition;
    Coordinates onBase = base.anchorPoint(baseAnchor.anchor);
    Coordinates onMark = anchorPoint(markAnchor.anchor);
    attached_ = true;
    // Here the offset is just the distance between the two anchors, and neither the base's offset
    // nor the advances are read yet. Those enter in resolveAttachment, so later changes to them
    // still move the mark.
    if (font_->layoutPolicy().keepsMarksOnAnchors) {
        offset_ = {static_cast<int16_t>(onBase.x - onMark.x), static_cast<int16_t>(onBase.y - onMark.y)};
        target_ = &base;
        cursive_ = false;
        if (font_->tracksVariations()) {
            VariationVector baseVariation = base.anchorVariation(baseAnchor);
            VariationVector markVariation = anchorVariation(markAnchor);
            offsetVariation_ = {baseVariation.x - markVariation.x, baseVariation.y - markVariation.y};
        }
        return;
    }
    // Without a kept target the offset is final at once, so changes made afterwards to the base's
    // offset or to the advances in between do not carry over to the mark.
    Coordinates baseOffset = base.offset();
    int16_t x = static_cast<int16_t>(baseOffset.x + onBase.x);
    int16_t y = static_cast<int16_t>(baseOffset.y + onBase.y);
    // The anchors meet whatever the advances in between: take back the pen
    // movement from the base up to this element.
    for (GlyphString::Iterator walk = basePosition; !walk.atEnd() && walk.element().get() != this; walk.step()) {
        x = static_cast<int16_t>(x - walk->advance());
        basePosition.string()->chargeSteps();
    }
    // With a base at offset 0, its anchor at x 300 and advance 500, and the mark's anchor at x
    // 100, x is 300 - 500 - 100 = -300.
    offset_ = {static_cast<int16_t>(x - onMark.x), static_cast<int16_t>(y - onMark.y)};
}

// The horizontal offset is left alone. The parent is not owned and has to outlive the link, which
// ends with unhang, setGlyphId or resolveAttachment.
void GlyphElement::hangFrom(GlyphElement* parent, int16_t y) {
    offset_.y = y;
    attached_ = true;
    cursive_ = true;
    target_ = parent;
}

// Does nothing for a mark attached to a base, whose offset and target must survive. The attached
// state stays set.
void GlyphElement::unhang() {
    if (!cursive_) return;
    offset_.y = 0;
    cursive_ = false;
    target_ = nullptr;
}

void GlyphElement::resolveAttachment(const Place& target, int32_t pen, const VariationDeltas& penVariation) {
    // For a mark with relative offset 200, a target at x 0 and a pen at 500, x becomes 0 + 200 -
    // 500 = -300. A cursive element keeps its x, which is already relative to its own pen.
    int16_t x = cursive_ ? offset_.x : static_cast<int16_t>(target.x + offset_.x - pen);
    offset_ = {x, static_cast<int16_t>(target.y + offset_.y)};
    if (!cursive_) offsetVariation_.x += target.variation.x - penVariation;
    offsetVariation_.y += target.variation.y;
    // Clearing the target keeps a second resolving pass from adding the target's place again;
    // attached() still reports true.
    cursive_ = false;
    target_ = nullptr;
}

bool GlyphElement::isIgnoredByClass(const LookupFlag& lookupFlag) const {
    return lookupFlag.skips(glyphId_, glyphClass_, markAttachClass_);
}

bool LookupFlag::skips(GlyphId glyph, uint16_t glyphClass, uint16_t markAttachClass) const {
    switch (glyphClass) {
        case GlyphElement::baseGlyph:
            return (bits & ignoreBaseGlyphs) != 0;
        case GlyphElement::ligatureGlyph:
            return (bits & ignoreLigatures) != 0;
        case GlyphElement::markGlyph: {
            // Ignoring marks outright wins over both the filtering set and the attachment type.
            if ((bits & ignoreMarks) != 0) return true;
            // A mark filtering set takes the place of the attachment type.
            if (filtersMarks) return markSet == nullptr || !markSet->find(glyph);
            // The high byte names the one attachment class the lookup sees: with 0x0200, marks of
            // class 2 are kept and other marks skipped. Zero means no filtering by class.
            uint16_t markAttachmentType = bits >> 8;
            return markAttachmentType != 0 && markAttachClass != markAttachmentType;
        }
        default:
            return false;
    }
}

// Gives the answer isIgnored would give, for a glyph that has no element. A flag that skips
// nothing returns before GDEF is consulted, and a decoding error counts as no class, without a
// warning here.
bool lookupSkips(LayoutFont& font, GlyphId glyph, const LookupFlag& flag) {
    if (flag.bits == 0 && !flag.filtersMarks) return false;
    try {
        uint16_t glyphClass = font.glyphClass(glyph);
        uint16_t markAttachClass = glyphClass == GlyphElement::markGlyph ? font.markAttachClass(glyph) : 0;
        return flag.skips(glyph, glyphClass, markAttachClass);
    } catch (const Exception&) {
        return false;
    }
}

void GlyphElement::addComponentsAfter(uint16_t n) {
    // ligate calls this for every element it steps over, so ignored bases and ligatures are
    // filtered out here and keep a count of 0.
    if (glyphClass_ == markGlyph) componentsAfter_ = static_cast<uint16_t>(componentsAfter_ + n);
}

}  // namespace OpenType
