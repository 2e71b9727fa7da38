/*
 * Serialises a glyph to memory and walks the resulting 'glyf' record to its instructions, so that
 * tests see what was written rather than the glyph object's own state.
 */
#ifndef TESTS_SUPPORT_WRITTEN_GLYPH_H
#define TESTS_SUPPORT_WRITTEN_GLYPH_H

#include <cstdint>
#include <optional>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/glyf/component.h"
#include "opentype/glyf/glyph.h"
#include "support/bytes.h"

namespace testing_support {

// The glyph's bytes as it writes them.
inline std::vector<uint8_t> writtenBytes(OpenType::Glyph& glyph) {
    OpenType::BlockPtr block = util::make_counted<OpenType::MemoryBlock>();
    OpenType::DataWriter writer(block);
    glyph.write(writer);
    return blockBytes(block);
}

// The instructions of the glyph as it writes them; none for a glyph that
// writes no instruction record.
inline std::optional<std::vector<uint8_t>> writtenInstructions(OpenType::Glyph& glyph) {
    using Component = OpenType::GlyphComponent;
    std::vector<uint8_t> bytes = writtenBytes(glyph);
    // An empty glyph is written as no bytes at all, so there is no header to read.
    if (bytes.empty()) return std::nullopt;
    OpenType::DataPointer data(
        util::make_counted<OpenType::MemoryBlock>(bytes.data(), static_cast<uint32_t>(bytes.size())));
    int16_t numberOfContours = data.readInt16();
    // Skips the bounding box, four 16-bit values.
    data.advance(8);
    if (numberOfContours >= 0) {
        // One 16-bit end point per contour; the instruction length follows directly.
        data.advance(2u * static_cast<uint32_t>(numberOfContours));
    } else {
        uint16_t flags;
        do {
            flags = data.readUInt16();
            // Skips the glyph index and both arguments: 2 + 4 bytes as words, 2 + 2 as bytes. With
            // a two-by-two matrix, 6 + 8 = 14 bytes follow the flags.
            data.advance(flags & Component::ARG_1_AND_2_ARE_WORDS ? 6 : 4);
            data.advance(flags & Component::WE_HAVE_A_SCALE            ? 2
                         : flags & Component::WE_HAVE_AN_X_AND_Y_SCALE ? 4
                         : flags & Component::WE_HAVE_A_TWO_BY_TWO     ? 8
                                                                       : 0);
        } while (flags & Component::MORE_COMPONENTS);
        // The flags here are the last component's, after which the instructions would stand.
        if (!(flags & Component::WE_HAVE_INSTRUCTIONS)) return std::nullopt;
    }
    // A length of 0 yields an empty vector, distinct from nullopt.
    uint16_t length = data.readUInt16();
    const uint8_t* instructions = data.readBytes(length);
    return std::vector<uint8_t>(instructions, instructions + length);
}

}  // namespace testing_support

#endif
