#ifndef OPENTYPE_VARIATIONS_VARIATION_DELTAS_H
#define OPENTYPE_VARIATIONS_VARIATION_DELTAS_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace OpenType {

// One axis of a variation region, in normalised coordinates (F2Dot14): the
// region's influence rises from start to 1 at peak and falls to 0 at end.
struct AxisSpan {
    int16_t start = 0;
    int16_t peak = 0;
    int16_t end = 0;

    friend bool operator<(const AxisSpan& a, const AxisSpan& b) {
        return std::make_tuple(a.start, a.peak, a.end) < std::make_tuple(b.start, b.peak, b.end);
    }
    friend bool operator==(const AxisSpan& a, const AxisSpan& b) {
        return a.start == b.start && a.peak == b.peak && a.end == b.end;
    }
};

// One span per axis of the font. Built by makeRegion, an axis that does not
// limit the region (peak 0, or a span that readers pass over) is all zeros,
// so that equal regions compare equal whichever table they come from.
using Region = std::vector<AxisSpan>;

Region makeRegion(std::vector<AxisSpan> spans);
// The region of a tuple variation without intermediate coordinates: each
// axis spans from 0 to its peak.
Region peakRegion(const std::vector<int16_t>& peaks);

// The regions of one font by number. The item variation stores and the glyph
// variations meet here, so that the deltas of one region add up whatever
// table they come from.
class RegionList {
public:
    uint32_t id(const Region& region);
    const Region& region(uint32_t id) const { return regions_[id]; }
    uint32_t size() const { return static_cast<uint32_t>(regions_.size()); }

private:
    std::vector<Region> regions_;
    std::map<Region, uint32_t> ids_;
};

// A point of the design space: one normalised coordinate (F2Dot14) per axis.
using Location = std::vector<int16_t>;

// How much a region's deltas count at a location: from 0 outside it to 1 at
// its peak.
double scalarAt(const Region& region, const Location& location);
// Where a region counts fully.
Location peakOf(const Region& region);

class VariationDeltas;
// A position's deltas summed at a location, each scaled by its region's
// influence there.
double deltaAt(const VariationDeltas& deltas, const RegionList& regions, const Location& location);
// The nearest integer, halves rounded up, as instancers round; within
// limits::maxVariationDelta, 0 for no number.
int32_t roundedDelta(double delta);

// How a position varies over the design space: its delta in each region,
// to be scaled by that region's influence at a location and summed. Kept
// sorted by region number, without zeros. The few entries of most positions
// live inside the object: the shaping makes many of them.
class VariationDeltas {
public:
    using Entry = std::pair<uint32_t, int32_t>;
    struct Entries {
        const Entry* first;
        const Entry* last;
        const Entry* begin() const { return first; }
        const Entry* end() const { return last; }
        size_t size() const { return size_t(last - first); }
        bool empty() const { return first == last; }
        const Entry& at(size_t index) const;
    };

    void add(uint32_t region, int32_t delta);
    VariationDeltas& operator+=(const VariationDeltas& other);
    VariationDeltas& operator-=(const VariationDeltas& other);
    friend VariationDeltas operator+(VariationDeltas a, const VariationDeltas& b) { return a += b; }
    friend VariationDeltas operator-(VariationDeltas a, const VariationDeltas& b) { return a -= b; }

    bool empty() const noexcept { return size_ == 0; }
    Entries entries() const noexcept { return {data(), data() + size_}; }
    int32_t at(uint32_t region) const;

    friend bool operator==(const VariationDeltas& a, const VariationDeltas& b);

private:
    static constexpr uint32_t inlineCapacity = 4;

    const Entry* data() const noexcept { return size_ > inlineCapacity ? heap_.data() : inline_; }
    void merge(const VariationDeltas& other, int32_t sign);
    void assign(const Entry* first, const Entry* last);

    uint32_t size_ = 0;
    Entry inline_[inlineCapacity];
    // All the entries when there are more than inlineCapacity.
    std::vector<Entry> heap_;
};

// A pair of varying coordinates: how an offset or a point moves.
struct VariationVector {
    VariationDeltas x;
    VariationDeltas y;
};

}  // namespace OpenType

#endif
