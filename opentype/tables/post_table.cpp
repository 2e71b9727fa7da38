#include "opentype/tables/post_table.h"

#include <string_view>
#include <unordered_map>

#include "opentype/core/exception.h"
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

util::shared_string readOwnString(DataPointer& data) {
    uint8_t length = data.readUInt8();
    return data.readString(length);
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

// The own strings follow the index array, which is read whole first; each
// string is read when an index first reaches it, so strings no glyph uses may
// be missing from the file.
void PostTable::readNames(DataPointer& data) {
    uint16_t numGlyphs = data.readUInt16();
    std::vector<uint16_t> indices(numGlyphs);
    for (uint16_t& index : indices) index = data.readUInt16();
    DataPointer strings = data;
    std::vector<util::shared_string> ownStrings;
    names_.reserve(numGlyphs);
    for (uint16_t index : indices) {
        if (index < ownStringBase) {
            names_.emplace_back(StandardGlyphNames[index]);
            continue;
        }
        uint32_t position = index - ownStringBase;
        while (ownStrings.size() <= position) ownStrings.push_back(readOwnString(strings));
        names_.push_back(ownStrings[position]);
    }
}

BlockPtr PostTable::serialise() {
    BlockPtr block = util::make_counted<MemoryBlock>();
    DataWriter writer(block);
    writer.writeUInt32(version_);
    writer.writeUInt32(italicAngle_);
    writer.writeInt16(underlinePosition_);
    writer.writeInt16(underlineThickness_);
    writer.writeUInt32(isFixedPitch_);
    writer.writeUInt32(minMemType42_);
    writer.writeUInt32(maxMemType42_);
    writer.writeUInt32(minMemType1_);
    writer.writeUInt32(maxMemType1_);
    if (version_ == version2) writeNames(writer);
    return block;
}

// Every glyph with the same non-standard name shares one own string. One
// table answers for every name: the standard names are in it from the start
// with their indices, own strings join it as they come.
void PostTable::writeNames(DataWriter& writer) const {
    writer.writeUInt16(static_cast<uint16_t>(names_.size()));
    std::vector<util::shared_string> ownStrings;
    // Keyed by views of the names, which outlive the call.
    std::unordered_map<std::string_view, uint16_t> indices;
    indices.reserve(StandardGlyphNames.size() + names_.size());
    for (uint16_t i = 0; i < StandardGlyphNames.size(); ++i) indices.emplace(StandardGlyphNames[i], i);
    for (uint32_t glyph = 0; glyph < names_.size(); ++glyph) {
        const util::shared_string& name = names_[glyph];
        auto [found, added] = indices.emplace(std::string_view(name.data(), name.length()),
                                              static_cast<uint16_t>(ownStringBase + ownStrings.size()));
        if (added) {
            if (name.length() > longestOwnString)
                throw Exception("Name of glyph " + util::shared_string(glyph) + " is longer than " +
                                util::shared_string(longestOwnString) + " bytes: " + name);
            ownStrings.push_back(name);
        }
        writer.writeUInt16(found->second);
    }
    for (const util::shared_string& name : ownStrings) {
        writer.writeUInt8(static_cast<uint8_t>(name.length()));
        writer.writeString(name);
    }
}

Tag PostTable::tag() const { return Tag("post"); }

util::shared_string PostTable::glyphName(uint32_t glyph) {
    if (glyph < names_.size()) return names_[glyph];
    if (version_ == version2) font_->warn("No postscript name found for glyph " + util::shared_string(glyph));
    return util::shared_string();
}

void PostTable::clearNames() { names_.clear(); }

void PostTable::updateFromGlyphs(const GlyphList& glyphs) {
    if (version_ != version2) return;
    names_.reserve(names_.size() + glyphs.size());
    for (const GlyphPtr& glyph : glyphs) names_.push_back(glyph->name());
}

}  // namespace OpenType
