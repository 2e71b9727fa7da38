// How the positions of the shaping vary over a variable font's design space,
// from the font's variation tables, and how the added glyphs record theirs.

#include <algorithm>

#include "opentype/font/font.h"
#include "opentype/glyf/component.h"
#include "opentype/glyf/glyph.h"
#include "opentype/gpos/gpos_table.h"
#include "opentype/layout/anchor.h"
#include "opentype/layout/gdef_table.h"
#include "opentype/tables/gvar_table.h"
#include "opentype/tables/metrics_variations_table.h"

namespace OpenType {

namespace {

// The phantom points, counted back from the end of a glyph's points: left
// side bearing, then advance.
constexpr size_t phantomLeft = 4;
constexpr size_t phantomRight = 3;

void checkAxisCount(uint16_t axisCount, uint16_t fontAxisCount, const char* table) {
    if (axisCount != fontAxisCount)
        throw Exception(util::shared_string(table) + " item variation store has " + util::decimal(axisCount) +
                        " axes, 'gvar' " + util::decimal(fontAxisCount));
}

// The least x of the outline's points, off-curve ones included, as the
// left side bearings of compiled fonts take it.
int32_t controlBoxLeft(const Outline& outline) {
    int32_t left = 0;
    for (size_t i = 0; i < outline.points().size(); ++i)
        left = i == 0 ? outline.points()[i].x : std::min<int32_t>(left, outline.points()[i].x);
    return left;
}

int16_t movedCoordinate(int16_t value, const VariationDeltas& deltas, const RegionList& regions,
                        const Location& location) {
    return static_cast<int16_t>(value + roundedDelta(deltaAt(deltas, regions, location)));
}

}  // namespace

bool Font::isVariable() { return find(Tag("fvar"), false) && find(Tag("gvar"), false); }

bool Font::tracksVariations() {
    if (!tracksVariations_) tracksVariations_ = policy_.followsVariations && isVariable() && prepareVariations();
    return *tracksVariations_;
}

// A store that cannot be read leaves the new glyphs at the default instance,
// as in classic mode, rather than failing the run.
bool Font::prepareVariations() {
    FontErrorContext fontContext(*this);
    try {
        ErrorContext context("reading the variations of the layout");
        uint16_t axisCount = gvar(true)->axisCount();
        if (auto metrics = hvar(false)) checkAxisCount(metrics->store(regions_).axisCount(), axisCount, "'HVAR'");
        util::counted_ptr<GDEFTable> definitions = glyphDefinitions();
        if (definitions && definitions->variationStoreOffset() != 0) {
            gdefStore_.emplace(DataPointer(definitions->data(), definitions->variationStoreOffset()), regions_);
            checkAxisCount(gdefStore_->axisCount(), axisCount, "'GDEF'");
        }
        return true;
    } catch (Exception& error) {
        error.addMessage("New glyphs will be right at the default instance only");
        warning(util::make_counted<Exception>(error));
        return false;
    }
}

// Without 'HVAR' readers take the advance from the phantom points.
const VariationDeltas& Font::advanceVariation(GlyphId glyph) {
    if (glyph >= advanceVariations_.size()) advanceVariations_.resize(glyph + 1u);
    std::optional<VariationDeltas>& known = advanceVariations_[glyph];
    if (known) return *known;
    VariationDeltas deltas;
    if (hvar_) {
        deltas = hvar_->advanceDeltas(glyph, regions_);
    } else {
        const std::vector<VariationVector>& moves = pointVariations(glyph, false);
        deltas = moves[moves.size() - phantomRight].x - moves[moves.size() - phantomLeft].x;
    }
    // Reading may have grown the cache: find the entry again.
    return *(advanceVariations_[glyph] = std::move(deltas));
}

const VariationDeltas& Font::deviceVariation(uint32_t index) {
    static const VariationDeltas none;
    if (index == Anchor::noVariation || !gdefStore_) return none;
    auto found = deviceVariations_.find(index);
    if (found == deviceVariations_.end()) found = deviceVariations_.emplace(index, gdefStore_->deltas(index)).first;
    return found->second;
}

const VariationDeltas& Font::positioningDeviceVariation(uint32_t offset) {
    if (offset == 0) return deviceVariation(Anchor::noVariation);
    return deviceVariation(readVariationIndexAt(gpos(false)->serialise(), offset));
}

// A point of a composite glyph moves with its component and within it.
VariationVector Font::pointVariation(GlyphId glyph, uint16_t point) {
    GlyphPtr outline = this->glyph(glyph);
    const std::vector<VariationVector>& moves = pointVariations(glyph, true);
    const ComponentList* components = outline->components();
    if (components == nullptr) return point < moves.size() - phantomLeft ? moves[point] : VariationVector();
    uint32_t first = 0;
    for (size_t i = 0; i < components->size(); ++i) {
        GlyphId part = (*components)[i]->glyphIndex();
        uint32_t count = this->glyph(part)->numPoints();
        if (point < first + count) {
            VariationVector within = pointVariation(part, static_cast<uint16_t>(point - first));
            return {moves[i].x + within.x, moves[i].y + within.y};
        }
        first += count;
    }
    return {};
}

VariationDeltas Font::bearingShiftVariation(GlyphId glyph) {
    const std::vector<VariationVector>& moves = pointVariations(glyph, false);
    return moves[moves.size() - phantomLeft].x;
}

// A glyph whose variation data cannot be read does not vary, with a warning.
// The phantom points, which need nothing inferred, are read apart: they are
// asked for far more often.
const std::vector<VariationVector>& Font::pointVariations(GlyphId glyph, bool outline) {
    auto& known = outline ? pointVariations_ : phantomVariations_;
    auto found = known.find(glyph);
    if (found != known.end()) return found->second;
    GlyphPtr shape = this->glyph(glyph);
    std::vector<VariationVector> moves;
    try {
        ErrorContext context("reading the variations of glyph " + util::decimal(glyph));
        moves = gvar(true)->glyphVariation(glyph, *shape, regions_, !outline);
    } catch (Exception& error) {
        error.addMessage("The glyph's variations will be ignored");
        warning(util::make_counted<Exception>(error));
        const ComponentList* components = shape->components();
        moves.resize((outline ? (components != nullptr ? components->size() : shape->numPoints()) : 0) + phantomLeft);
    }
    return known.emplace(glyph, std::move(moves)).first->second;
}

void Font::setGlyphVariation(GlyphId glyph, std::vector<VariationVector> componentOffsets, VariationDeltas advance) {
    addedGlyphVariations_[glyph] = {std::move(componentOffsets), std::move(advance)};
}

RegionList& Font::variationRegions() {
    if (!allRegionsRead_)
        for (GlyphId glyph = 0; glyph < numGlyphs(); ++glyph) pointVariations(glyph, false);
    allRegionsRead_ = true;
    return regions_;
}

// How the points (or components) of a glyph move, and its left side bearing
// point: a glyph of the font as its 'gvar' says, an added one as recorded.
Font::GlyphMoves Font::glyphMoves(GlyphId glyph) {
    auto added = addedGlyphVariations_.find(glyph);
    if (added != addedGlyphVariations_.end()) return {added->second.componentOffsets, {}};
    return {pointVariations(glyph, true), bearingShiftVariation(glyph)};
}

Outline Font::outlineAt(GlyphId glyph, const Location& location) {
    std::map<GlyphId, Outline> assembled;
    return outlineAt(glyph, location, assembled);
}

// A composite is assembled from its components there, each moved by its
// offset there; assembling it as read first stops glyphs that nest in a loop.
Outline Font::outlineAt(GlyphId glyph, const Location& location, std::map<GlyphId, Outline>& assembled) {
    auto found = assembled.find(glyph);
    if (found != assembled.end()) return found->second;
    GlyphPtr shape = this->glyph(glyph);
    Outline outline = shape->points();
    const std::vector<VariationVector> moves = glyphMoves(glyph).points;
    const ComponentList* components = shape->components();
    if (components == nullptr) {
        if (outline.empty()) return outline;
        std::vector<GlyphPoint>& points = outline.modifiablePoints();
        for (size_t i = 0; i < points.size() && i < moves.size(); ++i) {
            points[i].x = movedCoordinate(points[i].x, moves[i].x, regions_, location);
            points[i].y = movedCoordinate(points[i].y, moves[i].y, regions_, location);
        }
        return assembled.emplace(glyph, std::move(outline)).first->second;
    }
    Outline built;
    for (size_t i = 0; i < components->size(); ++i) {
        const GlyphComponent& component = *(*components)[i];
        Outline part = outlineAt(component.glyphIndex(), location, assembled);
        if (!component.transform().isIdentity())
            for (GlyphPoint& point : part.modifiablePoints()) point = component.transform().apply(point);
        const VariationVector none;
        const VariationVector& move = i < moves.size() ? moves[i] : none;
        int16_t dx = movedCoordinate(component.offset().dx, move.x, regions_, location);
        int16_t dy = movedCoordinate(component.offset().dy, move.y, regions_, location);
        if (component.parentPoint() >= 0) {
            // Matched points: checked when the glyph was assembled as read.
            const GlyphPoint& target = built.point(static_cast<uint32_t>(component.parentPoint()));
            const GlyphPoint& source = part.point(static_cast<uint32_t>(component.childPoint()));
            dx = static_cast<int16_t>(target.x - source.x);
            dy = static_cast<int16_t>(target.y - source.y);
        }
        built.append(part, dx, dy);
    }
    return assembled.emplace(glyph, std::move(built)).first->second;
}

HorizontalMetric Font::metricAt(GlyphId glyph, const Location& location) {
    return metricAt(glyph, location, outlineAt(glyph, location));
}

HorizontalMetric Font::metricAt(GlyphId glyph, const Location& location, const Outline& outlineThere) {
    GlyphPtr shape = this->glyph(glyph);
    HorizontalMetric metric = shape->metric();
    auto added = addedGlyphVariations_.find(glyph);
    const VariationDeltas& advance =
        added != addedGlyphVariations_.end() ? added->second.advance : advanceVariation(glyph);
    auto width = int32_t(metric.advanceWidth) + roundedDelta(deltaAt(advance, regions_, location));
    metric.advanceWidth = static_cast<uint16_t>(std::max(0, width));
    if (shape->isEmpty()) return metric;
    int32_t leftShift = roundedDelta(deltaAt(glyphMoves(glyph).left, regions_, location));
    int32_t ownLeft = controlBoxLeft(shape->points());
    metric.leftSideBearing =
        static_cast<int16_t>(metric.leftSideBearing + controlBoxLeft(outlineThere) - ownLeft - leftShift);
    return metric;
}

}  // namespace OpenType
