#include "tool/designed_variations.h"

#include <algorithm>
#include <cmath>

#include "opentype/core/limits.h"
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

// A point where the rules run, with the region whose delta makes the moves
// follow them there.
struct Point {
    OpenType::Location location;
    OpenType::Region region;
    // 0 at a master, 1 halfway between masters, 2 a quarter of the way.
    unsigned level;
};
using Points = std::vector<Point>;

bool isKnown(const Points& points, const OpenType::Location& location) {
    return std::any_of(points.begin(), points.end(), [&](const Point& other) { return other.location == location; });
}

// Every point that takes one of its axis's coordinates on each axis.
std::vector<OpenType::Location> gridOf(const std::vector<std::vector<int16_t>>& axes) {
    std::vector<OpenType::Location> points{{}};
    for (const std::vector<int16_t>& axis : axes) {
        std::vector<OpenType::Location> longer;
        for (const OpenType::Location& point : points)
            for (int16_t at : axis) {
                longer.push_back(point);
                longer.back().push_back(at);
            }
        points = std::move(longer);
    }
    return points;
}

// Where the font's regions peak, and each corner of the design space (every
// axis at its default or at an end the regions reach): between the masters
// of a font the rules need not move things linearly, and a corner that no
// region peaks at would otherwise be reached only by extrapolating.
// None where there are more of them than the budget allows.
Points masterPoints(const OpenType::RegionList& regions) {
    constexpr size_t budget = OpenType::limits::maxDesignedVariationMasters;
    Points masters;
    for (uint32_t region = 0; region < regions.size(); ++region) {
        OpenType::Location peak = OpenType::peakOf(regions.region(region));
        if (!isKnown(masters, peak) && axesOf(peak) != 0)
            masters.push_back({std::move(peak), regions.region(region), 0});
        if (masters.size() > budget) return {};
    }
    if (masters.empty()) return masters;
    std::vector<std::vector<int16_t>> ends(masters[0].location.size(), std::vector<int16_t>{0});
    for (const Point& master : masters)
        for (size_t axis = 0; axis < master.location.size(); ++axis)
            if (master.location[axis] != 0) {
                int16_t end = master.location[axis] < 0 ? -0x4000 : 0x4000;
                if (std::find(ends[axis].begin(), ends[axis].end(), end) == ends[axis].end()) ends[axis].push_back(end);
            }
    // Every axis with masters at both ends triples the corners.
    size_t corners = 1;
    for (const std::vector<int16_t>& axis : ends)
        if ((corners *= axis.size()) > budget) return {};
    for (OpenType::Location& corner : gridOf(ends))
        if (!isKnown(masters, corner) && axesOf(corner) != 0)
            masters.push_back({corner, OpenType::peakRegion(corner), 0});
    return masters;
}

// Each axis's coordinates at the masters and the default, in order.
std::vector<std::vector<int16_t>> masterAxes(const Points& masters) {
    std::vector<std::vector<int16_t>> axes(masters[0].location.size(), std::vector<int16_t>{0});
    for (const Point& master : masters)
        for (size_t axis = 0; axis < master.location.size(); ++axis) axes[axis].push_back(master.location[axis]);
    for (std::vector<int16_t>& stops : axes) {
        std::sort(stops.begin(), stops.end());
        stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
    }
    return axes;
}

// The coordinates with the point halfway between each two neighbours.
std::vector<int16_t> halved(const std::vector<int16_t>& stops) {
    std::vector<int16_t> refined{stops[0]};
    for (size_t i = 1; i < stops.size(); ++i) {
        if (stops[i] - stops[i - 1] > 1) refined.push_back(int16_t((stops[i - 1] + stops[i]) / 2));
        refined.push_back(stops[i]);
    }
    return refined;
}

// A region that peaks at a point of the grid and ends at its neighbours there
// on each axis the point varies: it counts at no other point of the grid but
// those that share the point's coordinates on those axes.
OpenType::Region gridRegion(const OpenType::Location& point, const std::vector<std::vector<int16_t>>& axes) {
    std::vector<OpenType::AxisSpan> spans;
    for (size_t axis = 0; axis < point.size(); ++axis) {
        const std::vector<int16_t>& at = axes[axis];
        size_t index = size_t(std::find(at.begin(), at.end(), point[axis]) - at.begin());
        if (point[axis] == 0)
            spans.push_back({});
        else
            spans.push_back({at[index == 0 ? 0 : index - 1], point[axis], at[std::min(index + 1, at.size() - 1)]});
    }
    return OpenType::makeRegion(std::move(spans));
}

// How often the grid of the masters' coordinates is halved between them: the
// rules' moves bend most where a widening starts or stops, and a quarter of
// the way between two masters follows most of that bend.
constexpr unsigned betweenLevels = 2;

// The points between the masters where the rules run too: the points of the
// grid that halving each axis's coordinates makes, then those of the grid
// halved again, each with its gridRegion. Solved after the points they count
// at, they make the moves follow the rules at every point of the grid and
// vary piecewise linearly between them. No finer grid than the budget allows.
Points betweenPoints(const Points& masters) {
    Points between;
    if (masters.empty()) return between;
    std::vector<std::vector<int16_t>> axes = masterAxes(masters);
    for (unsigned level = 1; level <= betweenLevels; ++level) {
        uint64_t size = 1;
        for (std::vector<int16_t>& axis : axes) {
            axis = halved(axis);
            size *= axis.size();
        }
        if (size > OpenType::limits::maxDesignedVariationPoints) break;
        for (OpenType::Location& point : gridOf(axes))
            if (!isKnown(masters, point) && !isKnown(between, point) && axesOf(point) != 0)
                between.push_back({point, gridRegion(point, axes), level});
    }
    return between;
}

// The order in which each point's delta can be solved from those before it:
// no region after it counts there. Empty when there is none.
Points solvingOrder(Points points) {
    Points order;
    while (!points.empty()) {
        auto next = std::find_if(points.begin(), points.end(), [&](const Point& candidate) {
            return std::none_of(points.begin(), points.end(), [&](const Point& other) {
                return &other != &candidate && OpenType::scalarAt(other.region, candidate.location) != 0;
            });
        });
        if (next == points.end()) return {};
        order.push_back(std::move(*next));
        points.erase(next);
    }
    return order;
}

// The masters and the points between them in an order that solves them all,
// or the masters alone where there is none.
Points pointsToSolve(const OpenType::RegionList& regions) {
    Points masters = masterPoints(regions);
    Points all = masters;
    Points between = betweenPoints(masters);
    all.insert(all.end(), between.begin(), between.end());
    Points order = solvingOrder(std::move(all));
    return order.empty() ? solvingOrder(std::move(masters)) : order;
}

}  // namespace

DesignedVariations::DesignedVariations(OpenType::Font& font, const GlyphNameList& names,
                                       const CharacterClasses& classes)
    : font_(font) {
    for (Point& point : pointsToSolve(font.variationRegions())) {
        auto instance = std::make_unique<PlacementInstance>(font, std::move(point.location));
        auto placement = std::make_unique<DesignedPlacement>(font, names, classes, instance.get());
        masters_.push_back({std::move(point.region), point.level, std::move(instance), std::move(placement)});
    }
}

bool DesignedVariations::vary(LegacyGlyphString& string, const std::vector<uint32_t>& spelling, uint32_t character,
                              const DesignedPlacement::Shaping& shaping, const std::vector<OpenType::Tag>& features) {
    std::vector<OpenType::GlyphElement*> elements = elementsOf(string);
    // placed[m][i]: element i as placed at master m; none at a point between
    // masters where the placement makes other glyphs, or that is not looked at.
    std::vector<std::optional<std::vector<Placed>>> placed(masters_.size());
    // Whether the placement makes the same glyphs at every point of the level.
    auto placeAt = [&](unsigned level) {
        bool same = true;
        for (size_t m = 0; m < masters_.size(); ++m)
            if (masters_[m].level == level) {
                placed[m] = placedAt(masters_[m], elements, spelling, character, shaping, features);
                same &= placed[m].has_value();
            }
        return same;
    };
    if (!placeAt(0)) return false;
    std::vector<Moves> moves;
    for (unsigned level = 1;; ++level) {
        moves = movesOf(elements, placed);
        // Only moves that bend between the points looked at so far are
        // looked at more finely.
        if (level > betweenLevels || (level > 1 && !bendsAt(moves, level - 1))) break;
        placeAt(level);
    }
    for (size_t i = 0; i < elements.size(); ++i) {
        OpenType::GlyphElement& element = *elements[i];
        element.setVariation(
            {element.offsetVariation().x + moves[i].offset.x, element.offsetVariation().y + moves[i].offset.y},
            element.advanceVariation() + moves[i].advance);
    }
    return true;
}

std::vector<DesignedVariations::Moves> DesignedVariations::movesOf(
    const std::vector<OpenType::GlyphElement*>& elements,
    const std::vector<std::optional<std::vector<Placed>>>& placed) const {
    std::vector<Moves> moves;
    for (size_t i = 0; i < elements.size(); ++i) {
        OpenType::GlyphElement& element = *elements[i];
        const OpenType::VariationVector& offset = element.offsetVariation();
        const OpenType::VariationDeltas& advance = element.advanceVariation();
        std::vector<std::optional<double>> x(masters_.size()), y(masters_.size()), widening(masters_.size());
        for (size_t m = 0; m < masters_.size(); ++m) {
            if (!placed[m]) continue;
            const PlacementInstance& instance = *masters_[m].instance;
            const Placed& there = (*placed[m])[i];
            x[m] = there.x - element.offset().x - instance.moved(offset.x);
            y[m] = there.y - element.offset().y - instance.moved(offset.y);
            widening[m] = there.advance - element.advance() - instance.moved(advance);
        }
        moves.push_back({{solved(x), solved(y)}, solved(widening)});
    }
    return moves;
}

bool DesignedVariations::bendsAt(const std::vector<Moves>& moves, unsigned level) const {
    auto bends = [&](const OpenType::VariationDeltas& deltas) {
        for (const auto& [region, delta] : deltas.entries())
            for (const Master& master : masters_)
                if (master.level == level && master.region == font_.variationRegions().region(region)) return true;
        return false;
    };
    return std::any_of(moves.begin(), moves.end(), [&](const Moves& move) {
        return bends(move.offset.x) || bends(move.offset.y) || bends(move.advance);
    });
}

std::optional<std::vector<DesignedVariations::Placed>> DesignedVariations::placedAt(
    Master& master, const std::vector<OpenType::GlyphElement*>& elements, const std::vector<uint32_t>& spelling,
    uint32_t character, const DesignedPlacement::Shaping& shaping, const std::vector<OpenType::Tag>& features) {
    InstanceGlyphString there(&font_, *master.instance);
    there.fill(spelling);
    there.applyLookups(shaping.script, shaping.language, features, shaping.selector);
    master.placement->apply(there, spelling, character, shaping);
    std::vector<OpenType::GlyphElement*> placedThere = elementsOf(there);
    if (placedThere.size() != elements.size()) return std::nullopt;
    std::vector<Placed> positions;
    for (size_t i = 0; i < elements.size(); ++i) {
        OpenType::GlyphElement& element = *placedThere[i];
        if (element.glyphId() != elements[i]->glyphId()) return std::nullopt;
        positions.push_back({element.offset().x, element.offset().y, element.advance()});
    }
    return positions;
}

OpenType::VariationDeltas DesignedVariations::solved(const std::vector<std::optional<double>>& values) const {
    std::vector<int32_t> deltas;
    OpenType::VariationDeltas result;
    for (size_t m = 0; m < masters_.size(); ++m) {
        double lacking = values[m].value_or(0);
        for (size_t k = 0; k < m && values[m]; ++k)
            lacking -= deltas[k] * OpenType::scalarAt(masters_[k].region, masters_[m].instance->location());
        // Between masters a miss of 2 units is what rounding the instance
        // and the interpolated move makes, and not worth a region.
        bool rounding = masters_[m].level != 0 && std::abs(lacking) <= 2;
        deltas.push_back(rounding ? 0 : OpenType::roundedDelta(lacking));
        // A region joins the font's only where a move needs it.
        if (deltas.back() != 0) result.add(font_.variationRegions().id(masters_[m].region), deltas.back());
    }
    return result;
}
