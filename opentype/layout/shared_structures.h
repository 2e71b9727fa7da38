#ifndef OPENTYPE_LAYOUT_SHARED_STRUCTURES_H
#define OPENTYPE_LAYOUT_SHARED_STRUCTURES_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "opentype/core/diagnostics.h"
#include "opentype/core/exception.h"
#include "opentype/core/limits.h"
#include "opentype/core/memory_block.h"
#include "opentype/layout/record_reading.h"
#include "util/counted_ptr.h"

namespace OpenType {

// While a layout table is decoded, the structures that several of its offsets
// point at (lookup subtables, coverages, class definitions, long record lists)
// are decoded once and shared: a crafted table of a few
// kilobytes can otherwise make thousands of offsets decode one large structure
// again and again. A structure that fails to decode fails again at every later
// reference, with the error a fresh decoding there would give.
//
// One scope lives for the decoding of one table; outside any scope every
// structure is decoded where it is met.
class SharedStructures {
public:
    SharedStructures();
    ~SharedStructures();
    SharedStructures(const SharedStructures&) = delete;
    SharedStructures& operator=(const SharedStructures&) = delete;

    // decode(data) for the structure of type T at data, or what it gave
    // before; kind tells apart what different decoders make of the same
    // bytes (the lookup type of a subtable).
    template <class T, class Decode>
    static util::counted_ptr<T> decodeOnce(const DataPointer& data, Decode decode, uint32_t kind = 0);

private:
    using Key = std::tuple<const MemoryBlock*, uint32_t, uint32_t>;
    // The structure, or what its failed decoding gave.
    template <class T>
    struct Outcome {
        util::counted_ptr<T> item;
        util::counted_ptr<const Diagnostics> failure;
    };
    struct AnyOutcomes {
        virtual ~AnyOutcomes() = default;
    };
    template <class T>
    struct Outcomes : AnyOutcomes {
        std::map<Key, Outcome<T>> byKey;
    };

    // A number of its own for each type of structure, counted from 0.
    static size_t newTypeIndex();
    template <class T>
    static size_t typeIndex();
    template <class T>
    std::map<Key, Outcome<T>>& outcomes();

    static SharedStructures* current_;
    SharedStructures* outer_;
    std::vector<std::unique_ptr<AnyOutcomes>> outcomes_;  // by type index
};

// Where a record list keeps its count: the 16-bit value at countAt, each
// counted entry holding `weight` records (a ligature's components are counted
// after its glyph, a component of a ligature attachment holds an anchor per
// mark class).
struct RecordCount {
    uint32_t countAt = 0;
    uint32_t weight = 1;
};

// How many records the list at list holds by its count; 0 when the count lies
// beyond the end of the block, where decoding the list fails at once.
inline uint64_t recordsIn(const DataPointer& list, const RecordCount& records) {
    std::optional<uint16_t> count = peekUInt16(list + records.countAt);
    return count ? uint64_t(*count) * records.weight : 0;
}

// The record list of `records` records at list, as read decodes it: a short
// one at each reference, since decoding it costs about what looking it up
// would; a long one once for the table (kind as for decodeOnce), so that a
// damaged table cannot make many offsets multiply it in memory.
template <class T, class Read>
util::counted_ptr<T> readRecordList(const DataPointer& list, uint64_t records, Read read, uint32_t kind = 0) {
    if (records <= limits::maxUnsharedRecordList) return read(list);
    return SharedStructures::decodeOnce<T>(list, read, kind);
}

// count 16-bit offsets at data, each to a record list of type T at origin +
// offset, read as readRecordList does.
template <class T, class Read>
std::vector<util::counted_ptr<T>> readSharedOffsets(DataPointer& data, const DataPointer& origin, uint16_t count,
                                                    Read read, uint32_t kind = 0, RecordCount records = {}) {
    std::vector<util::counted_ptr<T>> items;
    reserveRecords(items, count, data, 2);
    for (uint16_t i = 0; i < count; ++i) {
        DataPointer list = origin + data.readUInt16();
        items.push_back(readRecordList<T>(list, recordsIn(list, records), read, kind));
    }
    return items;
}

template <class T>
size_t SharedStructures::typeIndex() {
    static const size_t index = newTypeIndex();
    return index;
}

template <class T>
std::map<SharedStructures::Key, SharedStructures::Outcome<T>>& SharedStructures::outcomes() {
    size_t index = typeIndex<T>();
    if (index >= outcomes_.size()) outcomes_.resize(index + 1);
    if (!outcomes_[index]) outcomes_[index] = std::make_unique<Outcomes<T>>();
    return static_cast<Outcomes<T>&>(*outcomes_[index]).byKey;
}

template <class T, class Decode>
util::counted_ptr<T> SharedStructures::decodeOnce(const DataPointer& data, Decode decode, uint32_t kind) {
    if (current_ == nullptr) return decode(data);
    std::map<Key, Outcome<T>>& known = current_->outcomes<T>();
    Key key{data.block().get(), data.offset(), kind};
    auto found = known.find(key);
    if (found != known.end()) {
        if (found->second.failure) found->second.failure->replay([](const util::counted_ptr<Exception>&) {});
        return found->second.item;
    }
    try {
        util::counted_ptr<T> item = decode(data);
        known.emplace(key, Outcome<T>{item, {}});
        return item;
    } catch (const Exception& error) {
        // Made after the decoder's scopes closed, it takes the open ones as
        // those of the reference.
        auto failure = util::make_counted<Diagnostics>();
        failure->setError(error);
        known.emplace(key, Outcome<T>{{}, failure});
        throw;
    }
}

}  // namespace OpenType

#endif
