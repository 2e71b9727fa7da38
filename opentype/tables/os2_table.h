/*
 * Holds the fields of the table as members in file order, filled by the constructor and written by
 * serialise, with the version as the one field callers can read.
 */
#ifndef OPENTYPE_TABLES_OS2_TABLE_H
#define OPENTYPE_TABLES_OS2_TABLE_H

#include <array>
#include <cstdint>

#include "opentype/core/memory_block.h"
#include "opentype/file/font_file.h"

namespace OpenType {

// The decoded 'OS/2' table, versions 0 to 3. Nothing recomputes its values:
// it is written back field for field.
class OS2Table : public Table {
public:
    OS2Table(FontFile* font, DataPointer data);
    ~OS2Table() override;

    BlockPtr serialise() override;
    Tag tag() const override;

    uint16_t version() const noexcept { return version_; }

private:
    // Tells which of the last two groups of members came from the file and are written again.
    uint16_t version_;
    // No initialisers from here to usWinDescent_: every version has these fields, so the
    // constructor sets them all unless it throws.
    int16_t xAvgCharWidth_;
    uint16_t usWeightClass_;
    uint16_t usWidthClass_;
    uint16_t fsType_;
    int16_t ySubscriptXSize_;
    int16_t ySubscriptYSize_;
    int16_t ySubscriptXOffset_;
    int16_t ySubscriptYOffset_;
    int16_t ySuperscriptXSize_;
    int16_t ySuperscriptYSize_;
    int16_t ySuperscriptXOffset_;
    int16_t ySuperscriptYOffset_;
    int16_t yStrikeoutSize_;
    int16_t yStrikeoutPosition_;
    int16_t sFamilyClass_;
    std::array<uint8_t, 10> panose_;
    std::array<uint32_t, 4> ulUnicodeRange_;
    Tag achVendID_;
    uint16_t fsSelection_;
    uint16_t usFirstCharIndex_;
    uint16_t usLastCharIndex_;
    int16_t sTypoAscender_;
    int16_t sTypoDescender_;
    int16_t sTypoLineGap_;
    uint16_t usWinAscent_;
    uint16_t usWinDescent_;
    // Version 1 and above.
    std::array<uint32_t, 2> ulCodePageRange_{};
    // Version 2 and above.
    int16_t sxHeight_ = 0;
    int16_t sCapHeight_ = 0;
    uint16_t usDefaultChar_ = 0;
    uint16_t usBreakChar_ = 0;
    uint16_t usMaxContext_ = 0;
};

}  // namespace OpenType

#endif
