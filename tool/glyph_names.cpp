#include "tool/glyph_names.h"

#include "opentype/font/font.h"
#include "tool/data_file.h"
#include "tool/unicode_data.h"

GlyphNameList GlyphNameList::read(const util::shared_string& fileName) {
    GlyphNameList list;
    DataFile file(fileName);
    list.file_ = file.bytes();
    // A line "name;code code ..." names only its first code point.
    file.readLines([&list](DataLine& line) {
        std::string_view name = line.field();
        list.entries_.push_back({line.hexNumber(), static_cast<uint32_t>(list.file_->offsetOf(name.data())),
                                 static_cast<uint32_t>(name.size())});
    });
    list.index();
    return list;
}

// Entries are entered in file order, and a code point already entered keeps
// its slot: the first of several lines for one code point is found.
void GlyphNameList::index() {
    size_t slotCount = 16;
    while (slotCount < 2 * entries_.size()) slotCount *= 2;
    slots_.assign(slotCount, 0);
    for (size_t i = 0; i < entries_.size(); ++i) {
        uint32_t& slot = slots_[slotOf(entries_[i].codePoint)];
        if (slot == 0) slot = static_cast<uint32_t>(i + 1);
    }
}

// The slot of codePoint's entry, or the empty slot where it would go: probed
// from a multiplicative hash on, one slot after another.
size_t GlyphNameList::slotOf(uint32_t codePoint) const {
    size_t mask = slots_.size() - 1;
    size_t slot = (codePoint * uint64_t(0x9E3779B97F4A7C15)) >> 32 & mask;
    while (slots_[slot] != 0 && entries_[slots_[slot] - 1].codePoint != codePoint) slot = (slot + 1) & mask;
    return slot;
}

util::shared_string GlyphNameList::nameFor(uint32_t codePoint) const {
    // A list that was never read has no slots.
    uint32_t slot = slots_.empty() ? 0 : slots_[slotOf(codePoint)];
    if (slot == 0) return "uni" + codePointDigits(codePoint);
    const Entry& entry = entries_[slot - 1];
    return util::shared_string(file_->text() + entry.nameOffset, entry.nameLength);
}

util::shared_string GlyphNameList::freeNameFor(uint32_t codePoint, OpenType::Font& font) const {
    util::shared_string listed = nameFor(codePoint);
    if (!font.glyphNamed(listed)) return listed;
    util::shared_string plain = codePoint > 0xFFFF ? "u" + util::shared_string(codePoint, 16, 5)
                                                   : "uni" + util::shared_string(codePoint, 16, 4);
    if (!font.glyphNamed(plain)) return plain;
    for (uint32_t suffix = 1;; ++suffix) {
        util::shared_string suffixed = plain + "." + util::decimal(suffix);
        if (!font.glyphNamed(suffixed)) return suffixed;
    }
}
