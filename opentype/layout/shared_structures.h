#ifndef OPENTYPE_LAYOUT_SHARED_STRUCTURES_H
#define OPENTYPE_LAYOUT_SHARED_STRUCTURES_H

#include <cstdint>
#include <map>
#include <tuple>
#include <type_traits>

#include "opentype/core/exception.h"
#include "opentype/core/memory_block.h"
#include "util/counted_ptr.h"

namespace OpenType {

class Coverage;
class ClassDef;
class LookupSubtable;

// While a layout table is decoded, the structures that several of its offsets
// point at (lookup subtables, coverages, class definitions) are decoded once
// and shared: a crafted table of a few kilobytes can otherwise make thousands
// of offsets decode one large structure again and again. A structure that
// fails to decode fails again at every later reference, with the error a
// fresh decoding there would give.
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
    template <class T>
    using Outcomes = std::map<Key, Outcome<T>>;

    template <class T>
    Outcomes<T>& outcomes();
    // The error again. A subtable's error holds the context lines its decoder
    // pushed and is given as it was; the other structures push none, so
    // theirs is made anew under the context of the reference.
    template <class T>
    static Exception again(const Exception& error);

    static SharedStructures* current_;
    SharedStructures* outer_;
    Outcomes<LookupSubtable> subtables_;
    Outcomes<Coverage> coverages_;
    Outcomes<ClassDef> classDefs_;
};

template <class T>
SharedStructures::Outcomes<T>& SharedStructures::outcomes() {
    if constexpr (std::is_same_v<T, LookupSubtable>)
        return subtables_;
    else if constexpr (std::is_same_v<T, Coverage>)
        return coverages_;
    else
        return classDefs_;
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
    Outcomes<T>& known = current_->outcomes<T>();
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
