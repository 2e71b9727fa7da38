// How the positions of the shaping vary over a variable font's design space,
// from the font's variation tables, and how the added glyphs record theirs.

#include "opentype/font/font.h"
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

}  // namespace OpenType
