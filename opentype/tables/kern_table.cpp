/*
 * Decodes a kerning table into subtables, merges added pairs into them and writes the result.
 * Pairs of a format 0 subtable are put in strict pair order when read and again when added, which
 * lets two lists be merged in one pass and written out as they stand. Other formats travel through
 * as raw bytes. changed_ decides what serialise does: until a change is accepted, a table that was
 * read returns its original block, and after that everything is encoded anew.
 */
#include "opentype/tables/kern_table.h"

#include <algorithm>
#include <memory>

#include "opentype/core/exception.h"

namespace OpenType {

namespace {

// Seven 16-bit fields: version, length, coverage, pair count and the three search fields.
constexpr uint16_t subtableHeaderSize = 14;
constexpr uint16_t pairSize = 6;

// searchRange, entrySelector and rangeShift of a binary search over count
// records of size bytes.
void writeSearchFields(DataWriter& writer, uint32_t count, uint32_t size) {
    uint32_t power = 1, exponent = 0;
    // Finds the largest power of two not above count. For 10 records of 6 bytes it is 8, so the
    // fields are 48, 3 and 60 - 48 = 12; for no records all three are 0.
    while (power * 2 <= count) {
        power *= 2;
        ++exponent;
    }
    uint32_t searchRange = count == 0 ? 0 : power * size;
    writer.writeUInt16(static_cast<uint16_t>(searchRange));
    writer.writeUInt16(static_cast<uint16_t>(exponent));
    writer.writeUInt16(static_cast<uint16_t>(count * size - searchRange));
}

bool byPair(const KernTable::Pairs::value_type& a, const KernTable::Pairs::value_type& b) { return a.first < b.first; }

// Pairs in pair order, each once with its first value.
void putInPairOrder(KernTable::Pairs& pairs) {
    // True for equal neighbours as well, so a list in order but with a duplicate is still cleaned
    // up. A list already strictly ascending skips the sort.
    auto notAscending = [](const auto& a, const auto& b) { return !byPair(a, b); };
    if (std::adjacent_find(pairs.begin(), pairs.end(), notAscending) == pairs.end()) return;
    // The sort must be stable: unique keeps the first of each run, which is then the one listed
    // first. (5,7) = -20, (3,4) = 10, (5,7) = -35 becomes (3,4) = 10, (5,7) = -20.
    std::stable_sort(pairs.begin(), pairs.end(), byPair);
    auto same = [](const auto& a, const auto& b) { return a.first == b.first; };
    pairs.erase(std::unique(pairs.begin(), pairs.end(), same), pairs.end());
}

// The held pairs with the added ones, which take precedence; both in pair
// order.
KernTable::Pairs merged(const KernTable::Pairs& held, const KernTable::Pairs& added) {
    KernTable::Pairs all;
    all.reserve(held.size() + added.size());
    auto next = held.begin();
    for (const auto& entry : added) {
        for (; next != held.end() && next->first < entry.first; ++next) all.push_back(*next);
        // Skips the held value of a pair that is also added. Held (1,2) = 10, (3,4) = 20 with
        // added (3,4) = -5 gives (1,2) = 10, (3,4) = -5.
        if (next != held.end() && next->first == entry.first) ++next;
        all.push_back(entry);
    }
    all.insert(all.end(), next, held.end());
    return all;
}

}  // namespace

KernTable::KernTable(FontFile* font) : Table(font) {}

// The whole block is kept beside the decoded subtables, so that an unchanged table can be returned
// byte for byte.
KernTable::KernTable(FontFile* font, DataPointer data) : Table(font), data_(data.block()) {
    ErrorContext context("reading the kerning table");
    uint16_t version = data.readUInt16();
    if (version != 0) throw Exception("Unknown kerning table version " + util::decimal(version));
    uint16_t count = data.readUInt16();
    // Each call leaves data at the start of the next subtable.
    for (uint16_t i = 0; i < count; ++i) subtables_.push_back(readSubtable(data));
}

KernTable::~KernTable() = default;

Tag KernTable::tag() const { return Tag("kern"); }

// A format 0 subtable's length may have wrapped past 16 bits: its pair count
// says where it ends.
KernTable::Subtable KernTable::readSubtable(DataPointer& data) {
    // A subtable's length counts from its version field, so its start is remembered to copy the
    // bytes of other formats whole.
    DataPointer start = data;
    // Coverage is 0 for now because the length stands between it and the version.
    Subtable subtable{data.readUInt16(), 0, {}, BlockPtr()};
    uint16_t length = data.readUInt16();
    subtable.coverage = data.readUInt16();
    if (subtable.format() != 0) {
        // The three fields already read take 6 bytes; a smaller length would put the next subtable
        // inside this header.
        if (length < 6) throw Exception("Kerning subtable shorter than its header");
        subtable.bytes = start.readBlock(length);
        data = start;
        return subtable;
    }
    uint16_t count = data.readUInt16();
    data.advance(6);  // searchRange, entrySelector, rangeShift
    for (uint16_t i = 0; i < count; ++i) {
        GlyphId left = data.readUInt16();
        GlyphId right = data.readUInt16();
        subtable.pairs.emplace_back(Pair(left, right), data.readInt16());
    }
    // Files may list pairs out of order or twice, but merged needs strict order.
    putInPairOrder(subtable.pairs);
    return subtable;
}

bool KernTable::addPairs(size_t index, Pairs pairs) {
    // An index out of range throws std::out_of_range.
    Subtable& subtable = subtables_.at(index);
    if (subtable.format() != 0)
        throw Exception("Pairs added to a kerning subtable of format " + util::decimal(subtable.format()));
    putInPairOrder(pairs);
    // The result is built apart from the subtable, so a refusal below leaves the held pairs
    // untouched. The limit applies to the merged size: a pair that replaces a held one adds
    // nothing to it.
    Pairs all = subtable.pairs.empty() ? std::move(pairs) : merged(subtable.pairs, pairs);
    if (all.size() > maxPairs) {
        FontErrorContext fontContext(*owner_);
        owner_->warn("Kerning subtable " + util::decimal(static_cast<uint32_t>(index)) + " would hold " +
                     util::decimal(static_cast<uint32_t>(all.size())) + " pairs, more than " + util::decimal(maxPairs) +
                     ": it is left as it is");
        return false;
    }
    // Set after the size check, so a refused call does not by itself cause the table to be
    // rebuilt.
    changed_ = true;
    subtable.pairs = std::move(all);
    return true;
}

size_t KernTable::addSubtable(uint16_t coverage) {
    // The high byte of coverage is the format; clearing it makes this format 0, so addPairs
    // accepts the subtable. 0x0201 becomes 0x0001.
    subtables_.push_back({0, static_cast<uint16_t>(coverage & 0x00FF), {}, BlockPtr()});
    changed_ = true;
    // Subtables are only ever appended, so the index stays valid.
    return subtables_.size() - 1;
}

void KernTable::writeSubtable(DataWriter& writer, const Subtable& subtable) const {
    if (subtable.bytes) {
        writer.writeBlock(subtable.bytes);
        return;
    }
    auto count = static_cast<uint32_t>(subtable.pairs.size());
    writer.writeUInt16(subtable.version);
    // A subtable read with more than maxPairs pairs has its length cut to 16 bits: 11000 pairs
    // make 66014 bytes, written as 478. readSubtable goes by the pair count instead.
    writer.writeUInt16(static_cast<uint16_t>(subtableHeaderSize + pairSize * count));
    writer.writeUInt16(subtable.coverage);
    writer.writeUInt16(static_cast<uint16_t>(count));
    writeSearchFields(writer, count, pairSize);
    // Encoded at once: thousands of pairs, three fields each, every byte
    // written.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size_t(count) * pairSize]);
    uint8_t* at = bytes.get();
    // High byte first, as the format requires; a value of -20 is 0xFFEC and becomes the bytes FF
    // EC.
    auto put = [&at](uint16_t field) {
        at[0] = static_cast<uint8_t>(field >> 8);
        at[1] = static_cast<uint8_t>(field);
        at += 2;
    };
    for (const auto& [pair, value] : subtable.pairs) {
        put(pair.first);
        put(pair.second);
        put(static_cast<uint16_t>(value));
    }
    writer.writeBytes(bytes.get(), count * pairSize);
}

BlockPtr KernTable::serialise() {
    // A table made without data has no block to return and is encoded even when nothing was added.
    if (data_ && !changed_) return data_;
    auto block = util::make_counted<MemoryBlock>();
    DataWriter writer(block);
    writer.writeUInt16(0);
    writer.writeUInt16(static_cast<uint16_t>(subtables_.size()));
    for (const Subtable& subtable : subtables_) writeSubtable(writer, subtable);
    return block;
}

}  // namespace OpenType
