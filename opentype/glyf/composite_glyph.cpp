#include "opentype/glyf/composite_glyph.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

#include "opentype/core/exception.h"
#include "opentype/core/limits.h"
#include "opentype/glyf/glyph_receivers.h"

namespace OpenType {

namespace {

class NestingGuard {
public:
    NestingGuard() {
        if (depth_ == limits::maxCompositeNesting)
            throw Exception("Composite glyphs nested more than " +
                            util::shared_string(uint32_t(limits::maxCompositeNesting)) +
                            " levels deep; a component probably refers back to its own glyph");
        ++depth_;
    }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    static unsigned depth_;
};

unsigned NestingGuard::depth_ = 0;

}  // namespace

CompositeGlyph::CompositeGlyph(GlyphSource* font, const util::shared_string& name, const HorizontalMetric& metric,
                               DataPointer& data)
    : Glyph(name, metric, data) {
    // Read aside, then moved into a list of the exact size: growing the
    // glyph's own list would reallocate it for most composites (2% of a
    // run's instructions on DejaVu Sans).
    static thread_local ComponentList read;
    read.clear();
    uint16_t recordFlags;
    do {
        read.push_back(GlyphComponent::read(font, data, recordFlags));
    } while (recordFlags & GlyphComponent::MORE_COMPONENTS);
    components_.assign(std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    read.clear();
    if (recordFlags & GlyphComponent::WE_HAVE_INSTRUCTIONS) readInstructions(data);
}

CompositeGlyph::CompositeGlyph(const util::shared_string& name, const HorizontalMetric& metric,
                               const ComponentList& components)
    : Glyph(name, metric), components_(components) {
    markBoundsStale();
}

void CompositeGlyph::write(DataWriter& writer) {
    writeHeader(writer, -1, bounds());
    for (size_t i = 0; i < components_.size(); ++i) {
        uint16_t extraFlags = i + 1 < components_.size() ? GlyphComponent::MORE_COMPONENTS
                              : instructionRecord_       ? GlyphComponent::WE_HAVE_INSTRUCTIONS
                                                         : 0;
        components_[i]->write(writer, extraFlags);
    }
    if (instructionRecord_) writeInstructions(writer);
}

void CompositeGlyph::updateMaxp(GlyphStatisticsReceiver& maxp) {
    refreshBounds();
    maxp.includeGlyphStatistics(0, 0, numPoints(), numContours(), instructionSize(),
                                static_cast<uint16_t>(components_.size()), componentDepth());
}

bool CompositeGlyph::isEmpty() const { return false; }

bool CompositeGlyph::isComposite() const { return true; }

uint16_t CompositeGlyph::numPoints() const { return counts().numPoints; }

uint16_t CompositeGlyph::numContours() const { return counts().numContours; }

const ComponentList* CompositeGlyph::components() const { return &components_; }

Outline CompositeGlyph::points() const {
    if (outline_) return *outline_;
    Outline built = assemble();
    outline_ = std::make_unique<const Outline>(built);
    return built;
}

Outline CompositeGlyph::assemble() const {
    NestingGuard guard;
    Outline built;
    for (const ComponentPtr& component : components_) {
        component->placeInto(built);
        if (built.numPoints() > limits::maxOutlinePoints) throw tooManyPoints();
    }
    return built;
}

// Assembling the outline copies every point of every component. When each
// component is only moved by an offset, the assembled outline's box is the
// moved boxes of the components together: a component whose box is that of
// its on-curve points moves with them, and another as its extremes say.
// Otherwise the outline is assembled, but not kept for a box alone: its
// memory then serves the next glyph's, and the box is worked out once.
// Boxing from the components saves 7% of a run's instructions on Gentium Plus
// and 2% on DejaVu Sans.
OutlineBox CompositeGlyph::measureOutline() const {
    if (std::optional<PlacedBoxes> boxes = boxesFromComponents()) return boxes->outlineBox();
    if (outline_) return outlineBox(*outline_);
    return outlineBox(assemble());
}

namespace {

// Adds the boxes of a component glyph moved by offset, when they are known
// without its outline.
bool includeMoved(Glyph& glyph, Translation offset, PlacedBoxes& boxes) {
    if (glyph.boundsStale()) glyph.calculateBounds();
    if (!glyph.boundsFromOnCurvePoints()) {
        std::optional<PlacedBoxes> moved = glyph.movedBoxes(offset.dx, offset.dy);
        if (moved) boxes.include(*moved);
        return moved.has_value();
    }
    std::optional<BoundingBox> box = movedWithinLimit(glyph.bounds(), offset.dx, offset.dy);
    if (!box) return false;
    // Its points lie within the box of its on-curve points, so they need not
    // join the box of all points: they cannot leave the on-curve box.
    boxes.box.include(*box);
    boxes.onCurve.include(*box);
    return true;
}

}  // namespace

std::optional<PlacedBoxes> CompositeGlyph::boxesFromComponents() const {
    // Checked first: extremes worked out for nothing would cost a walk.
    auto onlyMoved = [](const ComponentPtr& component) {
        return component->parentPoint() == -1 && component->transform().isIdentity();
    };
    if (!std::all_of(components_.begin(), components_.end(), onlyMoved)) return std::nullopt;
    NestingGuard guard;
    PlacedBoxes boxes;
    bool any = false;
    for (const ComponentPtr& component : components_) {
        Glyph& glyph = component->glyph();
        if (glyph.isEmpty()) continue;
        if (!includeMoved(glyph, component->offset(), boxes)) return std::nullopt;
        any = true;
    }
    if (!any) return std::nullopt;
    return boxes;
}

uint16_t CompositeGlyph::componentDepth() const { return counts().componentDepth; }

uint16_t CompositeGlyph::instructionSize() const {
    if (!instructionRecord_) return 0;
    return static_cast<uint16_t>(instructionRecord_[0] << 8 | instructionRecord_[1]);
}

void CompositeGlyph::readInstructions(DataPointer& data) {
    uint16_t length = data.readUInt16();
    const uint8_t* bytes = data.readBytes(length);
    instructionRecord_ = std::make_unique<uint8_t[]>(2u + length);
    instructionRecord_[0] = static_cast<uint8_t>(length >> 8);
    instructionRecord_[1] = static_cast<uint8_t>(length);
    std::memcpy(instructionRecord_.get() + 2, bytes, length);
}

void CompositeGlyph::writeInstructions(DataWriter& writer) const {
    writer.writeBytes(instructionRecord_.get(), 2u + instructionSize());
}

Exception CompositeGlyph::tooManyPoints() const {
    return Exception("Composite glyph \"" + util::printable(name()) + "\" has more than " +
                     util::shared_string(limits::maxOutlinePoints) + " points");
}

const CompositeGlyph::Counts& CompositeGlyph::counts() const {
    if (counts_) return *counts_;
    NestingGuard guard;
    uint32_t points = 0;
    uint32_t contours = 0;
    uint16_t depth = 0;
    for (const ComponentPtr& component : components_) {
        const Glyph& glyph = component->glyph();
        points += glyph.numPoints();
        contours += glyph.numContours();
        depth = std::max(depth, static_cast<uint16_t>(glyph.componentDepth() + 1));
    }
    if (points > limits::maxOutlinePoints) throw tooManyPoints();
    counts_ = Counts{static_cast<uint16_t>(points), static_cast<uint16_t>(contours), depth};
    return *counts_;
}

}  // namespace OpenType
