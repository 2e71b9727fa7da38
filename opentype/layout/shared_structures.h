#ifndef OPENTYPE_LAYOUT_SHARED_STRUCTURES_H
#define OPENTYPE_LAYOUT_SHARED_STRUCTURES_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <type_traits>
#include <vector>

#include "opentype/core/exception.h"
#include "opentype/core/limits.h"
#include "opentype/core/memory_block.h"
#include "opentype/layout/record_reading.h"
#include "util/counted_ptr.h"

namespace OpenType {

class LookupSubtable;

// While a layout table is decoded, the structures that several of its offsets
// point at (lookup subtables, coverages, class definitions, the glyph lists of
// substitutions) are decoded once and shared: a crafted table of a few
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
    template <class T>
    struct Outcome {
        util::counted_ptr<T> item;
        util::counted_ptr<Exception> error;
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
    // The error again. A subtable's error holds the context lines its decoder
    // pushed and is given as it was; the other structures push none, so
    // theirs is made anew under the context of the reference.
    template <class T>
    static Exception again(const Exception& error);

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

// Whether the record list at list holds at most limits::maxUnsharedRecordList
// records. A count beyond the end of the block counts as short: decoding such
// a list fails at once.
inline bool isShortRecordList(const DataPointer& list, const RecordCount& records) {
    if (uint64_t(list.offset()) + records.countAt + 2 > list.block()->length()) return true;
    uint64_t count = (list + records.countAt).readUInt16();
    return count * records.weight <= limits::maxUnsharedRecordList;
}

// count 16-bit offsets at data, each to a record list of type T that read
// decodes at origin + offset. A long list is shared with every other offset
// to it that the table holds (kind as for decodeOnce): a damaged table cannot
// make many offsets multiply one long list in memory.
template <class T, class Read>
std::vector<util::counted_ptr<T>> readSharedOffsets(DataPointer& data, const DataPointer& origin, uint16_t count,
                                                    Read read, uint32_t kind = 0, RecordCount records = {}) {
    std::vector<util::counted_ptr<T>> items;
    reserveRecords(items, count, data, 2);
    for (uint16_t i = 0; i < count; ++i) {
        DataPointer list = origin + data.readUInt16();
        items.push_back(isShortRecordList(list, records) ? util::counted_ptr<T>(read(list))
                                                         : SharedStructures::decodeOnce<T>(list, read, kind));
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

template <class T>
Exception SharedStructures::again(const Exception& error) {
    if constexpr (std::is_same_v<T, LookupSubtable>) {
        return error;
    } else {
        Exception fresh(error.messages().front());
        for (size_t i = 1; i < error.messages().size(); ++i) fresh.addMessage(error.messages()[i]);
        return fresh;
    }
}

template <class T, class Decode>
util::counted_ptr<T> SharedStructures::decodeOnce(const DataPointer& data, Decode decode, uint32_t kind) {
    if (current_ == nullptr) return decode(data);
    std::map<Key, Outcome<T>>& known = current_->outcomes<T>();
    Key key{data.block().get(), data.offset(), kind};
    auto found = known.find(key);
    if (found != known.end()) {
        if (found->second.error) throw again<T>(*found->second.error);
        return found->second.item;
    }
    try {
        util::counted_ptr<T> item = decode(data);
        known.emplace(key, Outcome<T>{item, {}});
        return item;
    } catch (const Exception& error) {
        known.emplace(key, Outcome<T>{{}, util::make_counted<Exception>(error)});
        throw;
    }
}

}  // namespace OpenType

#endif
