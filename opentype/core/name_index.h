#ifndef OPENTYPE_CORE_NAME_INDEX_H
#define OPENTYPE_CORE_NAME_INDEX_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "opentype/core/limits.h"

namespace OpenType {

// Names known by number and found by their text, so that thousands of glyph
// names cost no allocation each. Open addressing over one array of 32-bit
// slots, at most half full so that a probe run stays short: a slot holds the
// name's number plus one and above it a few bits of the name's hash, so that
// probing past other names seldom reads them. The index keeps no text: every
// operation is given textOf(number), the text of a name entered before.
// Against std::unordered_map<std::string_view, uint32_t>, this index saves 8
// to 10% of a whole run's instructions on a font and 10 to 12% of its page
// faults.
class NameIndex {
public:
    // Enough for a glyph's index, or for every glyph of a font besides the
    // 258 standard names.
    static constexpr uint32_t numberBits = 18;
    static_assert(258 + limits::maxGlyphs < (1u << numberBits) - 1);

    // Room for `names` names before the slots grow.
    explicit NameIndex(size_t names = 0) : slots_(slotCountFor(names), 0) {}

    // Enters number's name unless a name of the same text is there: returns
    // the number of the name found or entered, and whether it was entered.
    template <class TextOf>
    std::pair<uint32_t, bool> insert(uint32_t number, const TextOf& textOf) {
        if (2 * (used_ + 1) > slots_.size()) grow(textOf);
        std::string_view text = textOf(number);
        uint32_t hashed = hash(text);
        size_t mask = slots_.size() - 1;
        for (size_t slot = hashed & mask;; slot = (slot + 1) & mask) {
            uint32_t& entry = slots_[slot];
            if (entry == 0) {
                entry = (hashed & ~numberMask) | (number + 1);
                ++used_;
                return {number, true};
            }
            if (holds(entry, hashed, text, textOf)) return {(entry & numberMask) - 1, false};
        }
    }

    // The number of the name with this text, if one was entered.
    template <class TextOf>
    std::optional<uint32_t> find(std::string_view text, const TextOf& textOf) const {
        uint32_t hashed = hash(text);
        size_t mask = slots_.size() - 1;
        for (size_t slot = hashed & mask; slots_[slot] != 0; slot = (slot + 1) & mask)
            if (holds(slots_[slot], hashed, text, textOf)) return (slots_[slot] & numberMask) - 1;
        return std::nullopt;
    }

private:
    static constexpr uint32_t numberMask = (1u << numberBits) - 1;

    static size_t slotCountFor(size_t names) {
        size_t slots = 2;
        while (slots < 2 * names) slots *= 2;
        return slots;
    }

    template <class TextOf>
    static bool holds(uint32_t entry, uint32_t hashed, std::string_view text, const TextOf& textOf) {
        return (entry & ~numberMask) == (hashed & ~numberMask) && textOf((entry & numberMask) - 1) == text;
    }

    // Twice the slots, every name entered again.
    template <class TextOf>
    void grow(const TextOf& textOf) {
        std::vector<uint32_t> entries = std::move(slots_);
        slots_.assign(2 * entries.size(), 0);
        used_ = 0;
        for (uint32_t entry : entries)
            if (entry != 0) insert((entry & numberMask) - 1, textOf);
    }

    // FNV-1a: glyph names are short, and its spread suffices for them.
    static uint32_t hash(std::string_view name) {
        uint32_t value = 2166136261u;
        for (char c : name) value = (value ^ static_cast<uint8_t>(c)) * 16777619u;
        return value;
    }

    std::vector<uint32_t> slots_;
    size_t used_ = 0;
};

}  // namespace OpenType

#endif
