// The tables sized by the glyph count: decoded only when glyphs were added,
// and then each given an entry for every new glyph.

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "opentype/font/font.h"
#include "opentype/glyf/glyph.h"
#include "opentype/tables/dsig_table.h"
#include "opentype/tables/gvar_table.h"
#include "opentype/tables/hdmx_table.h"
#include "opentype/tables/head_table.h"
#include "opentype/tables/ltsh_table.h"
#include "opentype/tables/maxp_table.h"
#include "opentype/tables/metrics_variations_table.h"
#include "opentype/tables/sbix_table.h"
#include "opentype/tables/vhea_table.h"
#include "opentype/tables/vmtx_table.h"
#include "opentype/variations/tuple_variations.h"

namespace OpenType {

namespace {

// Tables read with the glyph count of 'maxp'.
template <class T>
auto decodeWithGlyphCount(Font* font) {
    return [font](const BlockPtr& bytes) {
        auto maxpTable = font->maxp(true);
        return util::make_counted<T>(font, DataPointer(bytes), *maxpTable);
    };
}

auto decodeMetricsVariations(Font* font, const Tag& tag) {
    return [font, tag](const BlockPtr& bytes) {
        return util::make_counted<MetricsVariationsTable>(font, tag, DataPointer(bytes));
    };
}

// The glyph whose metrics the glyph at index takes: the component that lends
// the glyph its metrics, else its first component; glyph 0 for a glyph
// without components. Only a glyph before it can be its base.
GlyphId metricsBase(const Glyph& glyph, size_t index) {
    const ComponentList* components = glyph.components();
    if (components == nullptr || components->empty()) return 0;
    auto lender = std::find_if(components->begin(), components->end(), [](const ComponentPtr& component) {
        return (component->flags() & GlyphComponent::USE_MY_METRICS) != 0;
    });
    GlyphId base = (lender == components->end() ? components->front() : *lender)->glyphIndex();
    return base < index ? base : 0;
}

// "Table 'a'", "Tables 'a' and 'b'".
util::shared_string tableNames(const std::vector<Tag>& tags) {
    util::shared_string names(tags.size() == 1 ? "Table '" : "Tables '");
    for (size_t i = 0; i < tags.size(); ++i) {
        if (i > 0) names += i + 1 == tags.size() ? "' and '" : "', '";
        names += tags[i].text();
    }
    return names + "'";
}

// Runs extend when the font has the first table of tags. A table that cannot
// be extended is left out, with those of the other tags, which describe it,
// and one warning: an inconsistent table would mislead every reader.
template <class Extend>
void extendOrLeaveOut(Font& font, std::initializer_list<Tag> tags, Extend extend) {
    if (!font.find(*tags.begin(), false)) return;
    try {
        extend();
    } catch (Exception& error) {
        std::vector<Tag> present;
        for (const Tag& tag : tags)
            if (font.remove(tag, false)) present.push_back(tag);
        error.addMessage(tableNames(present) + " will be left out");
        font.warning(util::make_counted<Exception>(error));
    }
}

}  // namespace

util::counted_ptr<VheaTable> Font::vhea(bool required) {
    return decodedOnFirstUse(vhea_, Tag("vhea"), required, [this](const BlockPtr& bytes) {
        return util::make_counted<VheaTable>(this, DataPointer(bytes));
    });
}

util::counted_ptr<VmtxTable> Font::vmtx(bool required) {
    return decodedOnFirstUse(vmtx_, Tag("vmtx"), required, [this](const BlockPtr& bytes) {
        auto vheaTable = vhea(true);
        auto maxpTable = maxp(true);
        return util::make_counted<VmtxTable>(this, DataPointer(bytes), *vheaTable, *maxpTable);
    });
}

util::counted_ptr<HdmxTable> Font::hdmx(bool required) {
    return decodedOnFirstUse(hdmx_, Tag("hdmx"), required, decodeWithGlyphCount<HdmxTable>(this));
}

util::counted_ptr<LTSHTable> Font::ltsh(bool required) {
    return decodedOnFirstUse(ltsh_, Tag("LTSH"), required, decodeWithGlyphCount<LTSHTable>(this));
}

util::counted_ptr<GvarTable> Font::gvar(bool required) {
    return decodedOnFirstUse(gvar_, Tag("gvar"), required, decodeWithGlyphCount<GvarTable>(this));
}

util::counted_ptr<MetricsVariationsTable> Font::hvar(bool required) {
    return decodedOnFirstUse(hvar_, Tag("HVAR"), required, decodeMetricsVariations(this, Tag("HVAR")));
}

util::counted_ptr<MetricsVariationsTable> Font::vvar(bool required) {
    return decodedOnFirstUse(vvar_, Tag("VVAR"), required, decodeMetricsVariations(this, Tag("VVAR")));
}

util::counted_ptr<SbixTable> Font::sbix(bool required) {
    return decodedOnFirstUse(sbix_, Tag("sbix"), required, decodeWithGlyphCount<SbixTable>(this));
}

void Font::extendGlyphCountTables() {
    uint16_t oldCount = maxp(true)->numGlyphs();
    if (glyphs_.size() <= oldCount) return;
    auto added = static_cast<uint16_t>(glyphs_.size() - oldCount);
    std::vector<GlyphId> bases;
    for (size_t i = oldCount; i < glyphs_.size(); ++i) bases.push_back(metricsBase(*glyphs_[i], i));

    extendOrLeaveOut(*this, {Tag("vmtx"), Tag("vhea")}, [&] {
        auto metrics = vmtx(true);
        metrics->addGlyphs(glyphs_, bases);
        vhea(true)->updateFromGlyphs(glyphs_, *metrics);
    });
    extendOrLeaveOut(*this, {Tag("hdmx")}, [&] { hdmx(true)->addGlyphs(glyphs_, bases, head(true)->unitsPerEm()); });
    extendOrLeaveOut(*this, {Tag("LTSH")}, [&] { ltsh(true)->addGlyphs(glyphs_); });
    extendGlyphVariations(oldCount, bases);
    extendOrLeaveOut(*this, {Tag("VVAR")}, [&] { vvar(true)->addGlyphs(oldCount, bases); });
    extendOrLeaveOut(*this, {Tag("sbix")}, [&] { sbix(true)->addGlyphs(added); });
    if (find(Tag("DSIG"), false)) replace(util::make_counted<DSIGTable>(this), true);
}

// Data that cannot be written costs the glyph its variations, not the font
// its 'gvar'.
BlockPtr Font::glyphVariationData(GlyphId glyph, const std::vector<VariationVector>& points) {
    try {
        return encodeGlyphVariations(points, regions_);
    } catch (Exception& error) {
        error.addMessage("Glyph " + util::decimal(glyph) + " will not vary");
        warning(util::make_counted<Exception>(error));
        return util::make_counted<MemoryBlock>();
    }
}

// A glyph without tracked variation varies nowhere: its points are its
// components' offsets, then the phantom points, of which only the advance's
// moves.
void Font::extendGlyphVariations(uint16_t oldCount, const std::vector<GlyphId>& bases) {
    if (!tracksVariations()) {
        // Full mode has said why it could not follow the variations.
        if (!policy_.followsVariations && isVariable())
            warn(
                "The font is variable: its new glyphs are right at the default instance only (full layout mode "
                "makes them right at every instance)");
        auto added = static_cast<uint16_t>(bases.size());
        extendOrLeaveOut(*this, {Tag("gvar")}, [&] { gvar(true)->addGlyphs(added); });
        extendOrLeaveOut(*this, {Tag("HVAR")}, [&] { hvar(true)->addGlyphs(oldCount, bases); });
        return;
    }
    std::vector<VariationDeltas> advances;
    for (size_t glyph = oldCount; glyph < glyphs_.size(); ++glyph) {
        auto found = addedGlyphVariations_.find(static_cast<GlyphId>(glyph));
        advances.push_back(found != addedGlyphVariations_.end() ? found->second.advance : VariationDeltas());
    }
    extendOrLeaveOut(*this, {Tag("gvar")}, [&] {
        auto variations = gvar(true);
        for (size_t glyph = oldCount; glyph < glyphs_.size(); ++glyph) {
            auto found = addedGlyphVariations_.find(static_cast<GlyphId>(glyph));
            std::vector<VariationVector> points;
            if (found != addedGlyphVariations_.end())
                points = std::move(found->second.componentOffsets);
            else if (const ComponentList* components = glyphs_[glyph]->components())
                points.resize(components->size());
            points.resize(points.size() + 4);
            points[points.size() - 3].x = advances[glyph - oldCount];
            variations->addGlyph(glyphVariationData(static_cast<GlyphId>(glyph), points));
        }
    });
    extendOrLeaveOut(*this, {Tag("HVAR")}, [&] { hvar(true)->addGlyphs(oldCount, advances, regions_); });
}

}  // namespace OpenType
