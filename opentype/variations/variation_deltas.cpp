#include "opentype/variations/variation_deltas.h"

#include <algorithm>

namespace OpenType {

namespace {

// Readers pass over an axis whose peak is 0, whose span is out of order or
// which spans both sides of the default: the axis then does not limit the
// region.
AxisSpan limiting(const AxisSpan& span) {
    bool passedOver =
        span.peak == 0 || span.start > span.peak || span.peak > span.end || (span.start < 0 && span.end > 0);
    return passedOver ? AxisSpan() : span;
}

}  // namespace

Region makeRegion(std::vector<AxisSpan> spans) {
    for (AxisSpan& span : spans) span = limiting(span);
    return spans;
}

Region peakRegion(const std::vector<int16_t>& peaks) {
    Region region;
    region.reserve(peaks.size());
    for (int16_t peak : peaks) region.push_back({std::min<int16_t>(peak, 0), peak, std::max<int16_t>(peak, 0)});
    return makeRegion(std::move(region));
}

uint32_t RegionList::id(const Region& region) {
    auto found = ids_.find(region);
    if (found != ids_.end()) return found->second;
    auto id = static_cast<uint32_t>(regions_.size());
    regions_.push_back(region);
    ids_.emplace(region, id);
    return id;
}

void VariationDeltas::add(uint32_t region, int32_t delta) {
    VariationDeltas single;
    single.entries_.emplace_back(region, delta);
    if (delta != 0) merge(single, 1);
}

VariationDeltas& VariationDeltas::operator+=(const VariationDeltas& other) {
    merge(other, 1);
    return *this;
}

VariationDeltas& VariationDeltas::operator-=(const VariationDeltas& other) {
    merge(other, -1);
    return *this;
}

int32_t VariationDeltas::at(uint32_t region) const {
    auto found = std::lower_bound(entries_.begin(), entries_.end(), Entry(region, INT32_MIN));
    return found != entries_.end() && found->first == region ? found->second : 0;
}

void VariationDeltas::merge(const VariationDeltas& other, int32_t sign) {
    if (other.entries_.empty()) return;
    std::vector<Entry> merged;
    merged.reserve(entries_.size() + other.entries_.size());
    auto a = entries_.begin();
    auto b = other.entries_.begin();
    while (a != entries_.end() || b != other.entries_.end()) {
        if (b == other.entries_.end() || (a != entries_.end() && a->first < b->first)) {
            merged.push_back(*a++);
        } else if (a == entries_.end() || b->first < a->first) {
            merged.emplace_back(b->first, sign * b->second);
            ++b;
        } else {
            int32_t sum = a->second + sign * b->second;
            if (sum != 0) merged.emplace_back(a->first, sum);
            ++a;
            ++b;
        }
    }
    entries_ = std::move(merged);
}

}  // namespace OpenType
