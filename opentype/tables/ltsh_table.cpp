/*
 * Keeps one threshold byte per glyph, read after a version and a count that are both checked. When
 * a font gains glyphs, addGlyphs derives their thresholds from those already held, and serialise
 * writes the grown list with its own size as the count.
 */
#include "opentype/tables/ltsh_table.h"

#include <algorithm>

#include "opentype/glyf/glyph.h"
#include "opentype/tables/maxp_table.h"

namespace OpenType {

namespace {

constexpr uint8_t linearAtEverySize = 1;

}  // namespace

LTSHTable::LTSHTable(FontFile* font, DataPointer data, const MaxpTable& maxp) : Table(font) {
    uint16_t version = data.readUInt16();
    if (version != 0) throw Exception("Unknown table version number " + util::shared_string(uint32_t(version), 16));
    uint16_t glyphCount = data.readUInt16();
    if (glyphCount != maxp.numGlyphs())
        throw Exception("Glyph count " + util::shared_string(uint32_t(glyphCount)) + " differs from the font's " +
                        util::shared_string(uint32_t(maxp.numGlyphs())));
    BlockPtr thresholds = data.readBlock(glyphCount);
    thresholds_.assign(thresholds->data(), thresholds->data() + thresholds->length());
}

LTSHTable::~LTSHTable() = default;

BlockPtr LTSHTable::serialise() {
    auto block = util::make_counted<MemoryBlock>();
    DataWriter out(block);
    out.writeUInt16(0);
    out.writeUInt16(static_cast<uint16_t>(thresholds_.size()));
    out.writeBytes(thresholds_.data(), uint32_t(thresholds_.size()));
    return block;
}

Tag LTSHTable::tag() const { return Tag("LTSH"); }

void LTSHTable::addGlyphs(const GlyphList& glyphs) {
    // Starting at the current size keeps the thresholds read and makes a second call with the same
    // glyphs do nothing.
    for (size_t i = thresholds_.size(); i < glyphs.size(); ++i) {
        const ComponentList* components = glyphs[i]->components();
        uint8_t threshold = linearAtEverySize;
        // Components with thresholds 1 and 40 give 40. A component counts if it lies below glyph
        // i, since thresholds_ holds just i entries at this point.
        if (components != nullptr) {
            for (const ComponentPtr& component : *components)
                if (component->glyphIndex() < i) threshold = std::max(threshold, thresholds_[component->glyphIndex()]);
        }
        thresholds_.push_back(threshold);
    }
}

}  // namespace OpenType
