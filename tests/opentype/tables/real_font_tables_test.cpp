// Decoding then encoding the global tables of installed fonts gives back the
// bytes read, apart from the fields the encoders always clear.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "opentype/tables/head_table.h"
#include "opentype/tables/hhea_table.h"
#include "opentype/tables/hmtx_table.h"
#include "opentype/tables/loca_table.h"
#include "opentype/tables/maxp_table.h"
#include "support/bytes.h"
#include "support/recording_font.h"

namespace {

using testing_support::blockBytes;

// Reads a file's tables as raw bytes, so that they can be decoded one by one.
class RawFont : public OpenType::FontFile {
public:
    void warning(const util::counted_ptr<OpenType::Exception>& warning) override {
        util::shared_string text = warning->text();
        warnings.emplace_back(text.begin(), text.end());
    }
    std::vector<uint8_t> bytes(const OpenType::Tag& tag) { return blockBytes(block(tag)); }
    // Gives the table's block as the font file holds it, which the test hands to a decoder;
    // bytes() returns the same content as a vector to compare with.
    OpenType::BlockPtr block(const OpenType::Tag& tag) { return find(tag, true)->serialise(); }

    std::vector<std::string> warnings;
};

class RealFontTables : public ::testing::TestWithParam<const char*> {};

TEST_P(RealFontTables, EncodeWhatTheyDecoded) {
    struct stat status;
    if (stat(GetParam(), &status) != 0) GTEST_SKIP() << GetParam() << " is not installed";
    RawFont raw;
    raw.read(GetParam());
    // Collects the warnings of the decoded tables, apart from those of reading the file, which go
    // to raw.
    testing_support::RecordingFont owner;

    OpenType::HeadTable head(&owner, OpenType::DataPointer(raw.block("head")));
    // checkSumAdjustment depends on the bytes of the whole font file, so a 'head' table encoded
    // alone cannot supply it. The expected copy gets zeros there.
    std::vector<uint8_t> headBytes = raw.bytes("head");
    for (int i = 8; i < 12; ++i) headBytes[i] = 0;  // checkSumAdjustment
    EXPECT_EQ(blockBytes(head.serialise()), headBytes);

    OpenType::MaxpTable maxp(&owner, OpenType::DataPointer(raw.block("maxp")));
    EXPECT_EQ(blockBytes(maxp.serialise()), raw.bytes("maxp"));
    OpenType::HheaTable hhea(&owner, OpenType::DataPointer(raw.block("hhea")));
    EXPECT_EQ(blockBytes(hhea.serialise()), raw.bytes("hhea"));

    // 'loca' cannot be decoded alone: head tells whether offsets take two or four bytes, and maxp
    // how many glyphs there are.
    OpenType::LocaTable loca(&owner, OpenType::DataPointer(raw.block("loca")), head, maxp);
    // One offset per glyph and a last one that marks the end of the last glyph.
    EXPECT_EQ(loca.offsets().size(), maxp.numGlyphs() + 1u);
    std::vector<uint8_t> locaBytes = raw.bytes("loca");
    // Three glyphs, for example, have four offsets: 8 bytes in the short format, 16 in the long
    // one.
    locaBytes.resize(loca.offsets().size() * (head.indexToLocFormat() == 1 ? 4 : 2));  // drop any padding
    EXPECT_EQ(blockBytes(loca.serialise()), locaBytes);

    // hhea gives the number of full metrics; the remaining glyphs of maxp have only a side
    // bearing.
    OpenType::HmtxTable hmtx(&owner, OpenType::DataPointer(raw.block("hmtx")), hhea, maxp);
    EXPECT_EQ(blockBytes(hmtx.serialise()), raw.bytes("hmtx"));

    // Fonts in good order must pass without a warning, so a decoder that complains about valid
    // data fails here even if its bytes match.
    EXPECT_TRUE(raw.warnings.empty());
    EXPECT_TRUE(owner.warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(InstalledFonts, RealFontTables,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
                                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));

}  // namespace
