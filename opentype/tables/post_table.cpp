#include "opentype/tables/post_table.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "opentype/core/exception.h"
#include "opentype/core/name_index.h"
#include "opentype/glyf/glyph.h"

namespace OpenType {

const std::array<const char*, 258> StandardGlyphNames = {".notdef",
                                                         ".null",
                                                         "nonmarkingreturn",
                                                         "space",
                                                         "exclam",
                                                         "quotedbl",
                                                         "numbersign",
                                                         "dollar",
                                                         "percent",
                                                         "ampersand",
                                                         "quotesingle",
                                                         "parenleft",
                                                         "parenright",
                                                         "asterisk",
                                                         "plus",
                                                         "comma",
                                                         "hyphen",
                                                         "period",
                                                         "slash",
                                                         "zero",
                                                         "one",
                                                         "two",
                                                         "three",
                                                         "four",
                                                         "five",
                                                         "six",
                                                         "seven",
                                                         "eight",
                                                         "nine",
                                                         "colon",
                                                         "semicolon",
                                                         "less",
                                                         "equal",
                                                         "greater",
                                                         "question",
                                                         "at",
                                                         "A",
                                                         "B",
                                                         "C",
                                                         "D",
                                                         "E",
                                                         "F",
                                                         "G",
                                                         "H",
                                                         "I",
                                                         "J",
                                                         "K",
                                                         "L",
                                                         "M",
                                                         "N",
                                                         "O",
                                                         "P",
                                                         "Q",
                                                         "R",
                                                         "S",
                                                         "T",
                                                         "U",
                                                         "V",
                                                         "W",
                                                         "X",
                                                         "Y",
                                                         "Z",
                                                         "bracketleft",
                                                         "backslash",
                                                         "bracketright",
                                                         "asciicircum",
                                                         "underscore",
                                                         "grave",
                                                         "a",
                                                         "b",
                                                         "c",
                                                         "d",
                                                         "e",
                                                         "f",
                                                         "g",
                                                         "h",
                                                         "i",
                                                         "j",
                                                         "k",
                                                         "l",
                                                         "m",
                                                         "n",
                                                         "o",
                                                         "p",
                                                         "q",
                                                         "r",
                                                         "s",
                                                         "t",
                                                         "u",
                                                         "v",
                                                         "w",
                                                         "x",
                                                         "y",
                                                         "z",
                                                         "braceleft",
                                                         "bar",
                                                         "braceright",
                                                         "asciitilde",
                                                         "Adieresis",
                                                         "Aring",
                                                         "Ccedilla",
                                                         "Eacute",
                                                         "Ntilde",
                                                         "Odieresis",
                                                         "Udieresis",
                                                         "aacute",
                                                         "agrave",
                                                         "acircumflex",
                                                         "adieresis",
                                                         "atilde",
                                                         "aring",
                                                         "ccedilla",
                                                         "eacute",
                                                         "egrave",
                                                         "ecircumflex",
                                                         "edieresis",
                                                         "iacute",
                                                         "igrave",
                                                         "icircumflex",
                                                         "idieresis",
                                                         "ntilde",
                                                         "oacute",
                                                         "ograve",
                                                         "ocircumflex",
                                                         "odieresis",
                                                         "otilde",
                                                         "uacute",
                                                         "ugrave",
                                                         "ucircumflex",
                                                         "udieresis",
                                                         "dagger",
                                                         "degree",
                                                         "cent",
                                                         "sterling",
                                                         "section",
                                                         "bullet",
                                                         "paragraph",
                                                         "germandbls",
                                                         "registered",
                                                         "copyright",
                                                         "trademark",
                                                         "acute",
                                                         "dieresis",
                                                         "notequal",
                                                         "AE",
                                                         "Oslash",
                                                         "infinity",
                                                         "plusminus",
                                                         "lessequal",
                                                         "greaterequal",
                                                         "yen",
                                                         "mu",
                                                         "partialdiff",
                                                         "summation",
                                                         "product",
                                                         "pi",
                                                         "integral",
                                                         "ordfeminine",
                                                         "ordmasculine",
                                                         "Omega",
                                                         "ae",
                                                         "oslash",
                                                         "questiondown",
                                                         "exclamdown",
                                                         "logicalnot",
                                                         "radical",
                                                         "florin",
                                                         "approxequal",
                                                         "Delta",
                                                         "guillemotleft",
                                                         "guillemotright",
                                                         "ellipsis",
                                                         "nonbreakingspace",
                                                         "Agrave",
                                                         "Atilde",
                                                         "Otilde",
                                                         "OE",
                                                         "oe",
                                                         "endash",
                                                         "emdash",
                                                         "quotedblleft",
                                                         "quotedblright",
                                                         "quoteleft",
                                                         "quoteright",
                                                         "divide",
                                                         "lozenge",
                                                         "ydieresis",
                                                         "Ydieresis",
                                                         "fraction",
                                                         "currency",
                                                         "guilsinglleft",
                                                         "guilsinglright",
                                                         "fi",
                                                         "fl",
                                                         "daggerdbl",
                                                         "periodcentered",
                                                         "quotesinglbase",
                                                         "quotedblbase",
                                                         "perthousand",
                                                         "Acircumflex",
                                                         "Ecircumflex",
                                                         "Aacute",
                                                         "Edieresis",
                                                         "Egrave",
                                                         "Iacute",
                                                         "Icircumflex",
                                                         "Idieresis",
                                                         "Igrave",
                                                         "Oacute",
                                                         "Ocircumflex",
                                                         "apple",
                                                         "Ograve",
                                                         "Uacute",
                                                         "Ucircumflex",
                                                         "Ugrave",
                                                         "dotlessi",
                                                         "circumflex",
                                                         "tilde",
                                                         "macron",
                                                         "breve",
                                                         "dotaccent",
                                                         "ring",
                                                         "cedilla",
                                                         "hungarumlaut",
                                                         "ogonek",
                                                         "caron",
                                                         "Lslash",
                                                         "lslash",
                                                         "Scaron",
                                                         "scaron",
                                                         "Zcaron",
                                                         "zcaron",
                                                         "brokenbar",
                                                         "Eth",
                                                         "eth",
                                                         "Yacute",
                                                         "yacute",
                                                         "Thorn",
                                                         "thorn",
                                                         "minus",
                                                         "multiply",
                                                         "onesuperior",
                                                         "twosuperior",
                                                         "threesuperior",
                                                         "onehalf",
                                                         "onequarter",
                                                         "threequarters",
                                                         "franc",
                                                         "Gbreve",
                                                         "gbreve",
                                                         "Idotaccent",
                                                         "Scedilla",
                                                         "scedilla",
                                                         "Cacute",
                                                         "cacute",
                                                         "Ccaron",
                                                         "ccaron",
                                                         "dcroat"};

namespace {

constexpr uint32_t version2 = 0x00020000;
constexpr uint32_t version3 = 0x00030000;
constexpr uint16_t ownStringBase = 258;
constexpr uint32_t longestOwnString = 255;
constexpr uint32_t headerSize = 32;

// Where each own string starts in the table, up to the string the highest
// index names; offsets, a quarter of the size of views.
std::vector<uint32_t> ownStringOffsets(DataPointer strings, const std::vector<uint16_t>& indices) {
    uint16_t highest = indices.empty() ? 0 : *std::max_element(indices.begin(), indices.end());
    std::vector<uint32_t> offsets;
    if (highest < ownStringBase) return offsets;
    offsets.reserve(highest - ownStringBase + 1u);
    while (offsets.size() <= uint32_t(highest - ownStringBase)) {
        offsets.push_back(strings.offset());
        strings.readBytes(strings.readUInt8());
    }
    return offsets;
}

// The own string at the offset, read once already, so in bounds.
std::string_view ownStringAt(const uint8_t* table, uint32_t offset) {
    return std::string_view(reinterpret_cast<const char*>(table + offset + 1), table[offset]);
}

}  // namespace

PostTable::PostTable(FontFile* font, DataPointer data) : Table(font), font_(font) {
    version_ = data.readUInt32();
    if (version_ != version2 && version_ != version3)
        throw Exception("Unsupported table version: " + util::shared_string(version_, 16));
    italicAngle_ = data.readUInt32();
    underlinePosition_ = data.readInt16();
    underlineThickness_ = data.readInt16();
    isFixedPitch_ = data.readUInt32();
    minMemType42_ = data.readUInt32();
    maxMemType42_ = data.readUInt32();
    minMemType1_ = data.readUInt32();
    maxMemType1_ = data.readUInt32();
    if (version_ == version2) readNames(data);
}

PostTable::~PostTable() = default;

// The own strings follow the index array, which is read whole first; as
// many are read as the highest index reaches, so strings no glyph uses may be
// missing from the file. All names are made in one allocation.
void PostTable::readNames(DataPointer& data) {
    uint16_t numGlyphs = data.readUInt16();
    std::vector<uint16_t> indices(numGlyphs);
    for (uint16_t& index : indices) index = data.readUInt16();
    std::vector<uint32_t> ownStrings = ownStringOffsets(data, indices);
    const uint8_t* table = data.block()->data();
    std::vector<std::string_view> texts;
    texts.reserve(numGlyphs);
    for (uint16_t index : indices)
        texts.push_back(index < ownStringBase ? StandardGlyphNames[index]
                                              : ownStringAt(table, ownStrings[index - ownStringBase]));
    names_ = util::shared_string::inOneBlock(texts);
}

namespace {

// The index each name is written with, the standard names' from the start
// and every other name's from its first glyph, which makes it the next own
// string. A name's number is its index: a standard name's, or 258 plus its
// own string's number.
class NameIndices {
public:
    explicit NameIndices(const std::vector<util::shared_string>& glyphNames)
        : glyphNames_(glyphNames), known_(ownStringBase + glyphNames.size()) {
        ownGlyphs_.reserve(glyphNames.size());
        for (uint32_t i = 0; i < ownStringBase; ++i) known_.insert(i, *this);
    }

    // The index of the glyph's name; tells whether the name is new, now the
    // last own string.
    std::pair<uint32_t, bool> insertGlyph(uint32_t glyph) {
        // In place as the next own string while its name is compared.
        ownGlyphs_.push_back(glyph);
        auto [number, added] = known_.insert(ownStringBase + static_cast<uint32_t>(ownGlyphs_.size()) - 1, *this);
        if (!added) ownGlyphs_.pop_back();
        return {number, added};
    }

    // The glyph that first has each own string, in the strings' order.
    std::vector<uint32_t> takeOwnGlyphs() { return std::move(ownGlyphs_); }

    // The text of the name numbered so, as the index reads it.
    std::string_view operator()(uint32_t number) const {
        if (number < ownStringBase) return StandardGlyphNames[number];
        const util::shared_string& text = glyphNames_[ownGlyphs_[number - ownStringBase]];
        return std::string_view(text.data(), text.length());
    }

private:
    const std::vector<util::shared_string>& glyphNames_;
    NameIndex known_;
    std::vector<uint32_t> ownGlyphs_;
};

}  // namespace

BlockPtr PostTable::serialise() {
    std::vector<uint16_t> indices;
    std::vector<uint32_t> ownGlyphs;
    uint32_t version = version_;
    uint32_t length = headerSize;
    if (version == version2) {
        if (std::optional<uint32_t> namesLength = nameIndices(indices, ownGlyphs)) {
            length += *namesLength;
        } else {
            // Indices taken to 16 bits would give glyphs other glyphs' names;
            // a table without names keeps the font whole.
            font_->warn(
                "More glyph names than a version 2.0 'post' table can index; written as version 3.0, "
                "without glyph names");
            version = version3;
        }
    }
    BlockPtr block = util::make_counted<MemoryBlock>();
    // Room for the padding the checksum and the file add; the length set
    // up front spares every write its growth check.
    block->reserveExactly((length + 3) & ~3u);
    block->resize(length);
    DataWriter writer(block);
    writer.writeUInt32(version);
    writer.writeUInt32(italicAngle_);
    writer.writeInt16(underlinePosition_);
    writer.writeInt16(underlineThickness_);
    writer.writeUInt32(isFixedPitch_);
    writer.writeUInt32(minMemType42_);
    writer.writeUInt32(maxMemType42_);
    writer.writeUInt32(minMemType1_);
    writer.writeUInt32(maxMemType1_);
    if (version == version2) writeNames(writer, indices, ownGlyphs);
    return block;
}

// Every glyph with the same non-standard name shares one own string; the
// standard names keep their indices. Returns the length of the names part,
// none when the own strings outnumber what 16-bit indices reach.
std::optional<uint32_t> PostTable::nameIndices(std::vector<uint16_t>& indices, std::vector<uint32_t>& ownGlyphs) const {
    NameIndices known(names_);
    indices.reserve(names_.size());
    uint32_t length = 2 + 2 * static_cast<uint32_t>(names_.size());
    for (uint32_t glyph = 0; glyph < names_.size(); ++glyph) {
        const util::shared_string& name = names_[glyph];
        auto [index, added] = known.insertGlyph(glyph);
        if (added) {
            if (name.length() > longestOwnString)
                throw Exception("Name of glyph " + util::shared_string(glyph) + " is longer than " +
                                util::shared_string(longestOwnString) + " bytes: " + util::printable(name));
            if (index > UINT16_MAX) return std::nullopt;
            length += 1 + name.length();
        }
        indices.push_back(static_cast<uint16_t>(index));
    }
    ownGlyphs = known.takeOwnGlyphs();
    return length;
}

void PostTable::writeNames(DataWriter& writer, const std::vector<uint16_t>& indices,
                           const std::vector<uint32_t>& ownGlyphs) const {
    writer.writeUInt16(static_cast<uint16_t>(indices.size()));
    for (uint16_t index : indices) writer.writeUInt16(index);
    for (uint32_t glyph : ownGlyphs) {
        writer.writeUInt8(static_cast<uint8_t>(names_[glyph].length()));
        writer.writeString(names_[glyph]);
    }
}

Tag PostTable::tag() const { return Tag("post"); }

util::shared_string PostTable::glyphName(uint32_t glyph) {
    if (glyph < names_.size()) return names_[glyph];
    if (version_ == version2) font_->warn("No postscript name found for glyph " + util::shared_string(glyph));
    return util::shared_string();
}

// The names' vector goes too: the glyphs made meanwhile can use its memory.
void PostTable::clearNames() { names_ = std::vector<util::shared_string>(); }

void PostTable::updateFromGlyphs(const GlyphList& glyphs) {
    if (version_ != version2) return;
    names_.clear();
    names_.reserve(glyphs.size());
    for (const GlyphPtr& glyph : glyphs) names_.push_back(glyph->name());
}

}  // namespace OpenType
