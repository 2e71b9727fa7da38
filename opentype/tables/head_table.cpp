/*
 * Decodes the font header field by field, validates it and writes it back in the same order.
 * Before writing, updateFromGlyphs refreshes the derived fields: it resets the box, lets each
 * glyph report through includeBounds, and copies the offset format from 'loca', which must have
 * settled its format by then.
 */
#include "opentype/tables/head_table.h"

#include "opentype/glyf/glyph.h"
#include "opentype/tables/loca_table.h"

namespace OpenType {

namespace {

constexpr uint32_t headVersion = 0x00010000;
constexpr uint32_t expectedMagicNumber = 0x5F0F3CF5;
// Four 32-bit, two 64-bit and eleven 16-bit fields: 16 + 16 + 22 = 54.
constexpr uint32_t headLength = 54;

}  // namespace

HeadTable::HeadTable(FontFile* font, DataPointer data) : Table(font) {
    uint32_t version = data.readUInt32();
    if (version != headVersion) throw Exception("Unknown table version " + util::shared_string(version, 16));
    fontRevision_ = data.readUInt32();
    data.readUInt32();  // checkSumAdjustment: only meaningful for the file as a whole
    magicNumber_ = data.readUInt32();
    // Only a warning, unlike the other checks, since serialise writes the expected number whatever
    // was read.
    if (magicNumber_ != expectedMagicNumber)
        owner_->warn("Invalid magic number: " + util::shared_string(magicNumber_, 16));
    flags_ = data.readUInt16();
    unitsPerEm_ = data.readUInt16();
    created_ = data.readUInt64();
    modified_ = data.readUInt64();
    xMin_ = data.readInt16();
    yMin_ = data.readInt16();
    xMax_ = data.readInt16();
    yMax_ = data.readInt16();
    macStyle_ = data.readUInt16();
    lowestRecPPEM_ = data.readUInt16();
    fontDirectionHint_ = data.readInt16();
    if (fontDirectionHint_ < -2 || fontDirectionHint_ > 2)
        throw Exception("Undefined font direction hint value: " + util::shared_string(int32_t(fontDirectionHint_)));
    indexToLocFormat_ = data.readInt16();
    if (indexToLocFormat_ != 0 && indexToLocFormat_ != 1)
        throw Exception("Unknown index to location format: " + util::shared_string(int32_t(indexToLocFormat_)));
    glyphDataFormat_ = data.readInt16();
    if (glyphDataFormat_ != 0)
        throw Exception("Unknown glyph data format: " + util::shared_string(int32_t(glyphDataFormat_)));
}

HeadTable::~HeadTable() = default;

BlockPtr HeadTable::serialise() {
    auto block = util::make_counted<MemoryBlock>();
    block->reserve(headLength);
    DataWriter out(block);
    out.writeUInt32(headVersion);
    out.writeUInt32(fontRevision_);
    out.writeUInt32(0);
    out.writeUInt32(expectedMagicNumber);
    out.writeUInt16(flags_);
    out.writeUInt16(unitsPerEm_);
    out.writeUInt64(created_);
    out.writeUInt64(modified_);
    out.writeInt16(xMin_);
    out.writeInt16(yMin_);
    out.writeInt16(xMax_);
    out.writeInt16(yMax_);
    out.writeUInt16(macStyle_);
    out.writeUInt16(lowestRecPPEM_);
    out.writeInt16(fontDirectionHint_);
    out.writeInt16(indexToLocFormat_);
    out.writeInt16(glyphDataFormat_);
    return block;
}

Tag HeadTable::tag() const { return Tag("head"); }

// Each edge is compared by itself, so the result may combine several glyphs: (10, -20, 300, 500)
// and (-5, 0, 200, 700) give (-5, -20, 300, 700).
void HeadTable::includeBounds(int16_t xMin, int16_t yMin, int16_t xMax, int16_t yMax) {
    if (xMin < xMin_) xMin_ = xMin;
    if (yMin < yMin_) yMin_ = yMin;
    if (xMax > xMax_) xMax_ = xMax;
    if (yMax > yMax_) yMax_ = yMax;
    boundsIncluded_ = true;
}

void HeadTable::updateFromGlyphs(const GlyphList& glyphs, const LocaTable& loca) {
    // The box starts inverted at the int16_t limits, so the first reported box replaces every edge
    // that is not itself at a limit.
    xMin_ = yMin_ = 32767;
    xMax_ = yMax_ = -32768;
    boundsIncluded_ = false;
    for (const GlyphPtr& glyph : glyphs) glyph->updateHead(*this);
    // Without a report the inverted starting values would otherwise be written.
    if (!boundsIncluded_) xMin_ = yMin_ = xMax_ = yMax_ = 0;
    indexToLocFormat_ = loca.format();
}

}  // namespace OpenType
