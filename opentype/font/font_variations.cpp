// How the positions of the shaping vary over a variable font's design space,
// from the font's variation tables, and how the added glyphs record theirs.

#include "opentype/font/font.h"
#include "opentype/layout/anchor.h"
#include "opentype/layout/gdef_table.h"
#include "opentype/tables/gvar_table.h"
#include "opentype/tables/metrics_variations_table.h"

namespace OpenType {

namespace {

void checkAxisCount(uint16_t axisCount, uint16_t fontAxisCount, const char* table) {
    if (axisCount != fontAxisCount)
        throw Exception(util::shared_string(table) + " item variation store has " + util::decimal(axisCount) +
                        " axes, 'gvar' " + util::decimal(fontAxisCount));
}

}  // namespace

bool Font::isVariable() { return find(Tag("fvar"), false) && find(Tag("gvar"), false); }

bool Font::tracksVariations() {
    if (!tracksVariations_) tracksVariations_ = layoutMode_ == LayoutMode::full && isVariable() && prepareVariations();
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

VariationDeltas Font::advanceVariation(GlyphId glyph) {
    if (hvar_) return hvar_->advanceDeltas(glyph, regions_);
    return {};
}

VariationDeltas Font::deviceVariation(uint32_t index) {
    if (index == Anchor::noVariation || !gdefStore_) return {};
    return gdefStore_->deltas(index);
}

VariationVector Font::pointVariation(GlyphId, uint16_t) { return {}; }

VariationDeltas Font::bearingShiftVariation(GlyphId) { return {}; }

void Font::setGlyphVariation(GlyphId glyph, std::vector<VariationVector> componentOffsets, VariationDeltas advance) {
    addedGlyphVariations_[glyph] = {std::move(componentOffsets), std::move(advance)};
}

}  // namespace OpenType
