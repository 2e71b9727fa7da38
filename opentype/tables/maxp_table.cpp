/*
 * Decodes and encodes a fixed record of a version and fourteen 16-bit figures, and recomputes the
 * part of it that depends on the glyphs. updateFromGlyphs clears those maxima and passes the table
 * to each glyph, which reports back through includeGlyphStatistics, so that each maximum ends at
 * the largest figure seen. It has to run before serialise for a changed glyph list to show in the
 * output.
 */
#include "opentype/tables/maxp_table.h"

#include "opentype/glyf/glyph.h"

namespace OpenType {

namespace {

constexpr uint32_t maxpVersion = 0x00010000;
// 4 bytes of version and 14 figures of 2 bytes each.
constexpr uint32_t maxpLength = 32;

void raise(uint16_t& maximum, uint16_t value) {
    if (value > maximum) maximum = value;
}

}  // namespace

MaxpTable::MaxpTable(FontFile* font, DataPointer data) : Table(font) {
    uint32_t version = data.readUInt32();
    if (version != maxpVersion)
        throw Exception("Unknown maxp table version number: " + util::shared_string(version, 16));
    // No field carries a mark in the file, so this order must stay that of the list in serialise.
    numGlyphs_ = data.readUInt16();
    maxPoints_ = data.readUInt16();
    maxContours_ = data.readUInt16();
    maxCompositePoints_ = data.readUInt16();
    maxCompositeContours_ = data.readUInt16();
    maxZones_ = data.readUInt16();
    maxTwilightPoints_ = data.readUInt16();
    maxStorage_ = data.readUInt16();
    maxFunctionDefs_ = data.readUInt16();
    maxInstructionDefs_ = data.readUInt16();
    maxStackElements_ = data.readUInt16();
    maxSizeOfInstructions_ = data.readUInt16();
    maxComponentElements_ = data.readUInt16();
    maxComponentDepth_ = data.readUInt16();
}

MaxpTable::~MaxpTable() = default;

BlockPtr MaxpTable::serialise() {
    auto block = util::make_counted<MemoryBlock>();
    block->reserve(maxpLength);
    DataWriter out(block);
    out.writeUInt32(maxpVersion);
    for (uint16_t value : {numGlyphs_, maxPoints_, maxContours_, maxCompositePoints_, maxCompositeContours_, maxZones_,
                           maxTwilightPoints_, maxStorage_, maxFunctionDefs_, maxInstructionDefs_, maxStackElements_,
                           maxSizeOfInstructions_, maxComponentElements_, maxComponentDepth_})
        out.writeUInt16(value);
    return block;
}

Tag MaxpTable::tag() const { return Tag("maxp"); }

void MaxpTable::includeGlyphStatistics(uint16_t points, uint16_t contours, uint16_t compositePoints,
                                       uint16_t compositeContours, uint16_t instructionSize, uint16_t componentElements,
                                       uint16_t componentDepth) {
    raise(maxPoints_, points);
    raise(maxContours_, contours);
    raise(maxCompositePoints_, compositePoints);
    raise(maxCompositeContours_, compositeContours);
    raise(maxSizeOfInstructions_, instructionSize);
    raise(maxComponentElements_, componentElements);
    raise(maxComponentDepth_, componentDepth);
}

void MaxpTable::updateFromGlyphs(const GlyphList& glyphs) {
    numGlyphs_ = static_cast<uint16_t>(glyphs.size());
    // raise never lowers a value, so without this reset a maximum set by a removed glyph would
    // stay. If the old maxPoints_ is 90 and the glyphs have 20 and 35 points, the result is 35.
    maxPoints_ = maxContours_ = maxCompositePoints_ = maxCompositeContours_ = 0;
    maxSizeOfInstructions_ = maxComponentElements_ = maxComponentDepth_ = 0;
    for (const GlyphPtr& glyph : glyphs) glyph->updateMaxp(*this);
}

}  // namespace OpenType
