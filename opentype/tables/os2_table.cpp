/*
 * Reads the fields of the table one after another into members and writes them out in the same
 * sequence. The version, read first, decides how far both go: version 0 ends after the two usWin
 * fields, version 1 adds the code page ranges, and versions 2 and 3 add five more fields. Since
 * the version is written back unchanged, the output has the same set of fields as the input.
 */
#include "opentype/tables/os2_table.h"

#include "opentype/core/exception.h"

namespace OpenType {

namespace {

constexpr uint16_t highestVersion = 3;

}  // namespace

OS2Table::OS2Table(FontFile* font, DataPointer data) : Table(font) {
    version_ = data.readUInt16();
    // A higher version could hold fields that are not decoded here and would be missing when the
    // table is written.
    if (version_ > highestVersion) throw Exception("Unknown table version " + util::shared_string(version_, 16));
    xAvgCharWidth_ = data.readInt16();
    usWeightClass_ = data.readUInt16();
    usWidthClass_ = data.readUInt16();
    fsType_ = data.readUInt16();
    ySubscriptXSize_ = data.readInt16();
    ySubscriptYSize_ = data.readInt16();
    ySubscriptXOffset_ = data.readInt16();
    ySubscriptYOffset_ = data.readInt16();
    ySuperscriptXSize_ = data.readInt16();
    ySuperscriptYSize_ = data.readInt16();
    ySuperscriptXOffset_ = data.readInt16();
    ySuperscriptYOffset_ = data.readInt16();
    yStrikeoutSize_ = data.readInt16();
    yStrikeoutPosition_ = data.readInt16();
    sFamilyClass_ = data.readInt16();
    // Ten separate bytes, so byte order plays no part, unlike the ranges that follow.
    for (uint8_t& byte : panose_) byte = data.readUInt8();
    for (uint32_t& range : ulUnicodeRange_) range = data.readUInt32();
    achVendID_ = data.readTag();
    fsSelection_ = data.readUInt16();
    usFirstCharIndex_ = data.readUInt16();
    usLastCharIndex_ = data.readUInt16();
    sTypoAscender_ = data.readInt16();
    sTypoDescender_ = data.readInt16();
    sTypoLineGap_ = data.readInt16();
    usWinAscent_ = data.readUInt16();
    usWinDescent_ = data.readUInt16();
    // The members not reached keep the zeros from their initialisers.
    if (version_ < 1) return;
    for (uint32_t& range : ulCodePageRange_) range = data.readUInt32();
    if (version_ < 2) return;
    sxHeight_ = data.readInt16();
    sCapHeight_ = data.readInt16();
    usDefaultChar_ = data.readUInt16();
    usBreakChar_ = data.readUInt16();
    usMaxContext_ = data.readUInt16();
}

OS2Table::~OS2Table() = default;

BlockPtr OS2Table::serialise() {
    BlockPtr block = util::make_counted<MemoryBlock>();
    DataWriter writer(block);
    writer.writeUInt16(version_);
    writer.writeInt16(xAvgCharWidth_);
    writer.writeUInt16(usWeightClass_);
    writer.writeUInt16(usWidthClass_);
    writer.writeUInt16(fsType_);
    writer.writeInt16(ySubscriptXSize_);
    writer.writeInt16(ySubscriptYSize_);
    writer.writeInt16(ySubscriptXOffset_);
    writer.writeInt16(ySubscriptYOffset_);
    writer.writeInt16(ySuperscriptXSize_);
    writer.writeInt16(ySuperscriptYSize_);
    writer.writeInt16(ySuperscriptXOffset_);
    writer.writeInt16(ySuperscriptYOffset_);
    writer.writeInt16(yStrikeoutSize_);
    writer.writeInt16(yStrikeoutPosition_);
    writer.writeInt16(sFamilyClass_);
    writer.writeBytes(panose_.data(), static_cast<uint32_t>(panose_.size()));
    for (uint32_t range : ulUnicodeRange_) writer.writeUInt32(range);
    writer.writeTag(achVendID_);
    writer.writeUInt16(fsSelection_);
    writer.writeUInt16(usFirstCharIndex_);
    writer.writeUInt16(usLastCharIndex_);
    writer.writeInt16(sTypoAscender_);
    writer.writeInt16(sTypoDescender_);
    writer.writeInt16(sTypoLineGap_);
    writer.writeUInt16(usWinAscent_);
    writer.writeUInt16(usWinDescent_);
    // These exits must match those of the constructor: writing more would put zeros the file never
    // had after a version that does not announce them. The lengths are 78 bytes for version 0, 86
    // for version 1 and 96 for versions 2 and 3.
    if (version_ < 1) return block;
    for (uint32_t range : ulCodePageRange_) writer.writeUInt32(range);
    if (version_ < 2) return block;
    writer.writeInt16(sxHeight_);
    writer.writeInt16(sCapHeight_);
    writer.writeUInt16(usDefaultChar_);
    writer.writeUInt16(usBreakChar_);
    writer.writeUInt16(usMaxContext_);
    return block;
}

Tag OS2Table::tag() const { return Tag("OS/2"); }

}  // namespace OpenType
