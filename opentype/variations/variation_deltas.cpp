/*
 * Does the arithmetic of variations: it brings regions into one form, numbers them, keeps a
 * position's deltas by region number and evaluates them at a location. A region built by
 * makeRegion gets its number from RegionList::id, and deltas carry only that number, so they mean
 * something only with the list that gave it. Additions and subtractions all go through merge,
 * which keeps the entries sorted and free of zeros; lookup and comparison rely on that.
 */
#include "opentype/variations/variation_deltas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "opentype/core/limits.h"

namespace OpenType {

namespace {

// Taking 64 bits lets callers add or negate 32-bit deltas without overflow before the clamp.
int32_t saturated(int64_t delta) {
    constexpr int64_t most = limits::maxVariationDelta;
    return static_cast<int32_t>(std::clamp<int64_t>(delta, -most, most));
}

// Readers pass over an axis whose peak is 0, whose span is out of order or
// which spans both sides of the default: the axis then does not limit the
// region.
AxisSpan limiting(const AxisSpan& span) {
    // A span from -4096 over 8192 to 16384 crosses the default and is passed over; one from 0 over
    // 8192 to 16384 is kept.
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
    // A peak of -8192 gives -8192, -8192, 0; a peak of 8192 gives 0, 8192, 8192.
    for (int16_t peak : peaks) region.push_back({std::min<int16_t>(peak, 0), peak, std::max<int16_t>(peak, 0)});
    return makeRegion(std::move(region));
}

// Multiplies one factor per axis. For a span 0, 8192, 16384 both 4096 and 12288 give 0.5. Axes the
// location does not list are at their default, 0.
double scalarAt(const Region& region, const Location& location) {
    double scalar = 1;
    for (size_t axis = 0; axis < region.size(); ++axis) {
        const AxisSpan& span = region[axis];
        int32_t at = axis < location.size() ? location[axis] : 0;
        // This must come before the range test: a span 0, 8192, 8192 ends at its peak and would
        // otherwise count 0 there. It also keeps both divisors below from being 0.
        if (span.peak == 0 || at == span.peak) continue;
        if (at <= span.start || at >= span.end) return 0;
        scalar *= at < span.peak ? double(at - span.start) / (span.peak - span.start)
                                 : double(span.end - at) / (span.end - span.peak);
    }
    return scalar;
}

Location peakOf(const Region& region) {
    Location peak;
    for (const AxisSpan& span : region) peak.push_back(span.peak);
    return peak;
}

double deltaAt(const VariationDeltas& deltas, const RegionList& regions, const Location& location) {
    double sum = 0;
    for (const VariationDeltas::Entry& entry : deltas.entries())
        sum += entry.second * scalarAt(regions.region(entry.first), location);
    return sum;
}

int32_t roundedDelta(double delta) {
    if (std::isnan(delta)) return 0;
    constexpr double most = limits::maxVariationDelta;
    return static_cast<int32_t>(std::floor(std::clamp(delta, -most, most) + 0.5));
}

// Numbers run from 0 in order of first appearance and never change. Adding a region may move the
// vector, so a reference from region() should not be held across this call.
uint32_t RegionList::id(const Region& region) {
    auto found = ids_.find(region);
    if (found != ids_.end()) return found->second;
    auto id = static_cast<uint32_t>(regions_.size());
    regions_.push_back(region);
    ids_.emplace(region, id);
    return id;
}

const VariationDeltas::Entry& VariationDeltas::Entries::at(size_t index) const {
    if (index >= size()) throw std::out_of_range("VariationDeltas entry");
    return first[index];
}

// A one-entry object lets merge find the place, add to an existing delta and drop a sum of 0.
void VariationDeltas::add(uint32_t region, int32_t delta) {
    if (delta == 0) return;
    VariationDeltas single;
    single.inline_[0] = Entry(region, delta);
    single.size_ = 1;
    merge(single, 1);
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
    Entries all = entries();
    // INT32_MIN is the lowest delta, so the search stops at the region's entry whatever its delta
    // is.
    auto found = std::lower_bound(all.begin(), all.end(), Entry(region, INT32_MIN));
    return found != all.end() && found->first == region ? found->second : 0;
}

bool operator==(const VariationDeltas& a, const VariationDeltas& b) {
    VariationDeltas::Entries x = a.entries(), y = b.entries();
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
}

// size_ tells data() which storage to read, so both change together here. The range must lie
// outside this object's own storage.
void VariationDeltas::assign(const Entry* first, const Entry* last) {
    size_ = static_cast<uint32_t>(last - first);
    if (size_ > inlineCapacity) {
        heap_.assign(first, last);
    } else {
        std::copy(first, last, inline_);
        heap_.clear();
    }
}

// Walks both sorted lists at once: {1: 5, 3: 2} less {1: 5, 2: 4} gives {2: -4, 3: 2}, region 1
// vanishing because its sum is 0.
void VariationDeltas::merge(const VariationDeltas& other, int32_t sign) {
    if (other.size_ == 0) return;
    Entry small[2 * inlineCapacity];
    std::vector<Entry> large;
    // The result is longest when no region is shared. Up to 8 entries fit the stack buffer, so
    // small merges allocate nothing for it.
    size_t most = size_t(size_) + other.size_;
    if (most > 2 * inlineCapacity) large.resize(most);
    Entry* out = most > 2 * inlineCapacity ? large.data() : small;
    Entry* next = out;
    const Entry *a = data(), *aEnd = a + size_, *b = other.data(), *bEnd = b + other.size_;
    while (a != aEnd || b != bEnd) {
        if (b == bEnd || (a != aEnd && a->first < b->first)) {
            *next++ = *a++;
        } else if (a == aEnd || b->first < a->first) {
            *next++ = Entry(b->first, saturated(int64_t(sign) * b->second));
            ++b;
        } else {
            int32_t sum = saturated(int64_t(a->second) + int64_t(sign) * b->second);
            if (sum != 0) *next++ = Entry(a->first, sum);
            ++a;
            ++b;
        }
    }
    // Stored only once both inputs are read, so other may be this same object.
    assign(out, next);
}

}  // namespace OpenType
