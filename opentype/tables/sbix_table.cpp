/*
 * Decodes the bitmap strikes of a font, writes them back and extends them when glyphs are added.
 * The constructor needs maxp's glyph count, since a strike does not store how many offsets it has.
 * Each strike's glyph offsets are rebased to zero on reading, and serialise() adds the new header
 * size back, laying the strikes out one after another in index order.
 */
#include "opentype/tables/sbix_table.h"

#include "opentype/tables/maxp_table.h"

namespace OpenType {

namespace {

constexpr uint16_t sbixVersion = 1;
constexpr uint32_t headerLength = 8;
// ppem and ppi.
constexpr uint32_t strikeHeaderLength = 4;

// The strike at data, with its offsets made relative to its glyph data.
BitmapStrike readStrike(DataPointer data, uint32_t index, uint16_t glyphCount) {
    DataPointer strikeStart = data;
    BitmapStrike strike;
    strike.ppem = data.readUInt16();
    strike.ppi = data.readUInt16();
    // One offset more than there are glyphs: the last one ends the final glyph's data.
    strike.offsets.reserve(glyphCount + 1u);
    for (uint32_t i = 0; i <= glyphCount; ++i) {
        strike.offsets.push_back(data.readUInt32());
        // Ordered offsets keep the block length below, and each glyph's length, from wrapping
        // around as unsigned differences.
        if (i > 0 && strike.offsets[i] < strike.offsets[i - 1])
            throw Exception("Glyph data offsets of strike " + util::shared_string(uint32_t(index)) +
                            " decrease at glyph " + util::shared_string(uint32_t(i)));
    }
    uint32_t start = strike.offsets.front();
    if (uint64_t(strikeStart.offset()) + start > data.block()->length())
        throw Exception("Glyph data of strike " + util::shared_string(uint32_t(index)) + " beyond the table");
    strike.data = (strikeStart + start).readBlock(strike.offsets.back() - start);
    // With two glyphs, offsets 16, 40, 40 become 0, 24, 24: glyph 0 has 24 bytes and glyph 1 has
    // none.
    for (uint32_t& offset : strike.offsets) offset -= start;
    return strike;
}

}  // namespace

SbixTable::SbixTable(FontFile* font, DataPointer data, const MaxpTable& maxp) : Table(font) {
    // Strike offsets count from the table start, while data moves on with each read.
    DataPointer table = data;
    uint16_t version = data.readUInt16();
    if (version != sbixVersion)
        throw Exception("Unknown table version number " + util::shared_string(uint32_t(version), 16));
    flags_ = data.readUInt16();
    uint32_t numStrikes = data.readUInt32();
    // Each strike needs its offset and its header: a count beyond the table is
    // damage, not a reason to reserve memory.
    if (uint64_t(numStrikes) * (4 + strikeHeaderLength) > table.block()->length())
        throw Exception("Too many strikes: " + util::shared_string(uint32_t(numStrikes)));
    strikes_.reserve(numStrikes);
    for (uint32_t i = 0; i < numStrikes; ++i) {
        uint32_t strikeOffset = data.readUInt32();
        if (strikeOffset > table.block()->length())
            throw Exception("Strike " + util::shared_string(uint32_t(i)) + " beyond the table");
        strikes_.push_back(readStrike(table + strikeOffset, i, maxp.numGlyphs()));
    }
}

SbixTable::~SbixTable() = default;

BlockPtr SbixTable::serialise() {
    auto block = util::make_counted<MemoryBlock>();
    DataWriter out(block);
    out.writeUInt16(sbixVersion);
    out.writeUInt16(flags_);
    out.writeUInt32(static_cast<uint32_t>(strikes_.size()));
    // The first strike follows the header and the offset array, at 8 + 4 * 2 = 16 for two strikes.
    uint32_t strikeOffset = headerLength + 4 * uint32_t(strikes_.size());
    for (const BitmapStrike& strike : strikes_) {
        out.writeUInt32(strikeOffset);
        // This sum must match what the second loop writes for a strike, or the later offsets point
        // to the wrong place.
        strikeOffset += strikeHeaderLength + 4 * uint32_t(strike.offsets.size()) + strike.data->length();
    }
    for (const BitmapStrike& strike : strikes_) {
        uint32_t dataStart = strikeHeaderLength + 4 * uint32_t(strike.offsets.size());
        out.writeUInt16(strike.ppem);
        out.writeUInt16(strike.ppi);
        for (uint32_t offset : strike.offsets) out.writeUInt32(dataStart + offset);
        out.writeBlock(strike.data);
    }
    return block;
}

Tag SbixTable::tag() const { return Tag("sbix"); }

void SbixTable::addGlyphs(uint16_t count) {
    // Repeating the end offset gives each new glyph zero length, so data stays as it is. There is
    // always a last offset, as readStrike() stores at least one.
    for (BitmapStrike& strike : strikes_) strike.offsets.insert(strike.offsets.end(), count, strike.offsets.back());
}

}  // namespace OpenType
