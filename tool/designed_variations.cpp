#include "tool/designed_variations.h"

#include <algorithm>

#include "opentype/font/font.h"
#include "tool/legacy_glyph_string.h"

namespace {

std::vector<OpenType::GlyphElement*> elementsOf(const OpenType::GlyphString& string) {
    std::vector<OpenType::GlyphElement*> elements;
    for (const OpenType::GlyphElementPtr& element : string.elements()) elements.push_back(element.get());
    return elements;
}

size_t axesOf(const OpenType::Location& location) {
    return size_t(std::count_if(location.begin(), location.end(), [](int16_t at) { return at != 0; }));
}

// Where the font's regions peak, and each corner of the design space (every
// axis at its default or at an end the regions reach): between the masters
// of a font the rules need not move things linearly, and a corner that no
// region peaks at would otherwise be reached only by extrapolating.
std::vector<std::pair<OpenType::Location, uint32_t>> masterPeaks(OpenType::RegionList& regions) {
    std::vector<std::pair<OpenType::Location, uint32_t>> peaks;
    auto add = [&](OpenType::Location peak, uint32_t region) {
        bool known = std::any_of(peaks.begin(), peaks.end(), [&](const auto& other) { return other.first == peak; });
        if (!known && axesOf(peak) != 0) peaks.emplace_back(std::move(peak), region);
    };
    for (uint32_t region = 0; region < regions.size(); ++region) add(OpenType::peakOf(regions.region(region)), region);
    if (peaks.empty()) return peaks;
    std::vector<std::vector<int16_t>> ends(peaks[0].first.size(), std::vector<int16_t>{0});
    for (const auto& [peak, region] : peaks)
        for (size_t axis = 0; axis < peak.size(); ++axis)
            if (peak[axis] != 0) {
                int16_t end = peak[axis] < 0 ? -0x4000 : 0x4000;
                if (std::find(ends[axis].begin(), ends[axis].end(), end) == ends[axis].end()) ends[axis].push_back(end);
            }
    std::vector<OpenType::Location> corners{{}};
    for (const std::vector<int16_t>& axis : ends) {
        std::vector<OpenType::Location> longer;
        for (const OpenType::Location& corner : corners)
            for (int16_t end : axis) {
                longer.push_back(corner);
                longer.back().push_back(end);
            }
        corners = std::move(longer);
    }
    for (OpenType::Location& corner : corners) {
        bool known = std::any_of(peaks.begin(), peaks.end(), [&](const auto& other) { return other.first == corner; });
        if (!known && axesOf(corner) != 0) add(corner, regions.id(OpenType::peakRegion(corner)));
    }
    return peaks;
}

// The order in which each master's delta can be solved from those before it:
// no region after it counts at its peak. Empty when there is none.
std::vector<std::pair<OpenType::Location, uint32_t>> solvingOrder(
    std::vector<std::pair<OpenType::Location, uint32_t>> peaks, const OpenType::RegionList& regions) {
    std::vector<std::pair<OpenType::Location, uint32_t>> order;
    while (!peaks.empty()) {
        auto next = std::find_if(peaks.begin(), peaks.end(), [&](const auto& candidate) {
            return std::none_of(peaks.begin(), peaks.end(), [&](const auto& other) {
                return &other != &candidate && OpenType::scalarAt(regions.region(other.second), candidate.first) != 0;
            });
        });
        if (next == peaks.end()) return {};
        order.push_back(std::move(*next));
        peaks.erase(next);
    }
    return order;
}

}  // namespace

DesignedVariations::DesignedVariations(OpenType::Font& font, const GlyphNameList& names,
                                       const CharacterClasses& classes)
    : font_(font) {
    OpenType::RegionList& regions = font.variationRegions();
    for (auto& [peak, region] : solvingOrder(masterPeaks(regions), regions)) {
        auto instance = std::make_unique<PlacementInstance>(font, std::move(peak));
        auto placement = std::make_unique<DesignedPlacement>(font, names, classes, instance.get());
        masters_.push_back({region, std::move(instance), std::move(placement)});
    }
}

bool DesignedVariations::vary(LegacyGlyphString& string, const std::vector<uint32_t>& spelling, uint32_t character,
                              const DesignedPlacement::Shaping& shaping, const std::vector<OpenType::Tag>& features) {
    std::vector<OpenType::GlyphElement*> elements = elementsOf(string);
    // placed[m][i]: element i as placed at master m.
    std::vector<std::vector<Placed>> placed;
    for (Master& master : masters_) {
        InstanceGlyphString there(&font_, *master.instance);
        there.fill(spelling);
        there.applyLookups(shaping.script, shaping.language, features, shaping.selector);
        master.placement->apply(there, spelling, character, shaping);
        std::vector<OpenType::GlyphElement*> placedThere = elementsOf(there);
        if (placedThere.size() != elements.size()) {
            return false;
        }
        std::vector<Placed> positions;
        for (size_t i = 0; i < elements.size(); ++i) {
            OpenType::GlyphElement& element = *placedThere[i];
            if (element.glyphId() != elements[i]->glyphId()) return false;
            positions.push_back({element.offset().x, element.offset().y, element.advance()});
        }
        placed.push_back(std::move(positions));
    }
    for (size_t i = 0; i < elements.size(); ++i) {
        OpenType::GlyphElement& element = *elements[i];
        OpenType::VariationVector offset = element.offsetVariation();
        OpenType::VariationDeltas advance = element.advanceVariation();
        std::vector<double> x, y, widening;
        for (size_t m = 0; m < masters_.size(); ++m) {
            const PlacementInstance& instance = *masters_[m].instance;
            x.push_back(placed[m][i].x - element.offset().x - instance.moved(offset.x));
            y.push_back(placed[m][i].y - element.offset().y - instance.moved(offset.y));
            widening.push_back(placed[m][i].advance - element.advance() - instance.moved(advance));
        }
        element.setVariation({offset.x + solved(x), offset.y + solved(y)}, advance + solved(widening));
    }
    return true;
}

OpenType::VariationDeltas DesignedVariations::solved(const std::vector<double>& values) const {
    const OpenType::RegionList& regions = font_.variationRegions();
    std::vector<int32_t> deltas;
    OpenType::VariationDeltas result;
    for (size_t m = 0; m < masters_.size(); ++m) {
        double lacking = values[m];
        for (size_t k = 0; k < m; ++k)
            lacking -=
                deltas[k] * OpenType::scalarAt(regions.region(masters_[k].region), masters_[m].instance->location());
        deltas.push_back(OpenType::roundedDelta(lacking));
        result.add(masters_[m].region, deltas.back());
    }
    return result;
}
