#include "opentype/tables/post_table.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "opentype/core/exception.h"
#include "opentype/glyf/glyph.h"

namespace OpenType {

namespace {

constexpr uint32_t version2 = 0x00020000;
constexpr uint32_t version3 = 0x00030000;
constexpr uint16_t ownStringBase = PostNameNumbers::standardNameCount;
// Each stored string begins with its length in a single byte.
constexpr uint32_t longestOwnString = 255;
// Seven fields of 4 bytes and two of 2; the glyph count, if there is one, comes right after.
constexpr uint32_t headerSize = 32;

// Where each own string starts in the table, up to the string the highest
// index names; offsets, a quarter of the size of views.
std::vector<uint32_t> ownStringOffsets(DataPointer strings, const std::vector<uint16_t>& indices) {
    // An empty array has no maximum element to dereference; 0 then leads to the early return
    // below.
    uint16_t highest = indices.empty() ? 0 : *std::max_element(indices.begin(), indices.end());
    std::vector<uint32_t> offsets;
    if (highest < ownStringBase) return offsets;
    offsets.reserve(highest - ownStringBase + 1u);
    // Strings have variable lengths, so one can be found only by stepping over those before it. A
    // highest index of 260 collects three offsets, for 258, 259 and 260, and whatever follows is
    // not read.
    while (offsets.size() <= uint32_t(highest - ownStringBase)) {
        // Taken before the length byte is read, so each offset points at that byte; ownStringAt
        // relies on this.
        offsets.push_back(strings.offset());
        strings.readBytes(strings.readUInt8());
    }
    return offsets;
}

// The own string at the offset, read once already, so in bounds.
std::string_view ownStringAt(const uint8_t* table, uint32_t offset) {
    // The length sits at the offset and the text one byte later. The view refers to the table's
    // memory, so it must not be used after the block is gone.
    return std::string_view(reinterpret_cast<const char*>(table + offset + 1), table[offset]);
}

}  // namespace

// The font is kept for the warnings given later by serialise and glyphName.
PostTable::PostTable(FontFile* font, DataPointer data) : Table(font), font_(font) {
    version_ = data.readUInt32();
    // Only these two versions have their names handled here, so another one is refused before any
    // other field is read.
    if (version_ != version2 && version_ != version3)
        throw Exception("Unsupported table version: " + util::shared_string(version_, 16));
    // Kept as raw 32 bits, as nothing here computes with it; it returns to the file unchanged.
    italicAngle_ = data.readUInt32();
    underlinePosition_ = data.readInt16();
    underlineThickness_ = data.readInt16();
    isFixedPitch_ = data.readUInt32();
    minMemType42_ = data.readUInt32();
    maxMemType42_ = data.readUInt32();
    minMemType1_ = data.readUInt32();
    maxMemType1_ = data.readUInt32();
    // Version 3.0 carries no names, so reading ends with the header and names_ stays empty.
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

BlockPtr PostTable::serialise() {
    std::vector<uint16_t> indices;
    std::vector<uint32_t> ownGlyphs;
    uint32_t version = version_;
    uint32_t length = headerSize;
    if (version == version2) {
        if (std::optional<uint32_t> namesLength = nameIndices(*nameNumbers(), indices, ownGlyphs)) {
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

// The font's numbers of the names, or numbers made here, as for names read
// from the file.
util::counted_ptr<PostNameNumbers> PostTable::nameNumbers() const {
    if (nameNumbers_) return nameNumbers_;
    auto numbers = util::make_counted<PostNameNumbers>(names_.size());
    auto nameOf = [this](uint32_t glyph) { return std::string_view(names_[glyph].data(), names_[glyph].length()); };
    for (size_t i = 0; i < names_.size(); ++i) numbers->add(nameOf);
    return numbers;
}

// Every glyph with the same non-standard name shares one own string, which
// its first glyph adds; the standard names keep their indices. Returns the
// length of the names part, none when the own strings outnumber what 16-bit
// indices reach.
std::optional<uint32_t> PostTable::nameIndices(const PostNameNumbers& numbers, std::vector<uint16_t>& indices,
                                               std::vector<uint32_t>& ownGlyphs) const {
    indices.reserve(names_.size());
    ownGlyphs.reserve(names_.size());
    uint32_t length = 2 + 2 * static_cast<uint32_t>(names_.size());
    for (uint32_t glyph = 0; glyph < names_.size(); ++glyph) {
        // A standard name's index, or 258 plus the name's first glyph.
        uint32_t index = numbers.number(glyph);
        uint32_t first = index - ownStringBase;
        if (index >= ownStringBase && first < glyph) {
            index = indices[first];
        } else if (index >= ownStringBase) {
            const util::shared_string& name = names_[glyph];
            if (name.length() > longestOwnString)
                throw Exception("Name of glyph " + util::shared_string(glyph) + " is longer than " +
                                util::shared_string(longestOwnString) + " bytes: " + util::printable(name));
            index = ownStringBase + static_cast<uint32_t>(ownGlyphs.size());
            if (index > UINT16_MAX) return std::nullopt;
            ownGlyphs.push_back(glyph);
            length += 1 + name.length();
        }
        indices.push_back(static_cast<uint16_t>(index));
    }
    return length;
}

void PostTable::writeNames(DataWriter& writer, const std::vector<uint16_t>& indices,
                           const std::vector<uint32_t>& ownGlyphs) const {
    // indices has one entry per name, so its size is the glyph count.
    writer.writeUInt16(static_cast<uint16_t>(indices.size()));
    for (uint16_t index : indices) writer.writeUInt16(index);
    // The strings carry no numbers of their own, so they have to follow in the order in which they
    // were numbered: the first here is index 258.
    for (uint32_t glyph : ownGlyphs) {
        // Fits a byte because nameIndices refuses names over 255 bytes.
        writer.writeUInt8(static_cast<uint8_t>(names_[glyph].length()));
        writer.writeString(names_[glyph]);
    }
}

Tag PostTable::tag() const { return Tag("post"); }

util::shared_string PostTable::glyphName(uint32_t glyph) {
    // names_ holds one name per glyph counted in the table, so a glyph past its end has none
    // there. After clearNames that is every glyph.
    if (glyph < names_.size()) return names_[glyph];
    // A missing name is worth a warning only where names are expected; version 3.0 has none for
    // any glyph and returns the empty string quietly.
    if (version_ == version2) font_->warn("No postscript name found for glyph " + util::shared_string(glyph));
    return util::shared_string();
}

// The names' vector goes too: the glyphs made meanwhile can use its memory.
void PostTable::clearNames() {
    names_ = std::vector<util::shared_string>();
    nameNumbers_.reset();
}

void PostTable::updateFromGlyphs(const GlyphList& glyphs, const util::counted_ptr<PostNameNumbers>& numbers) {
    if (version_ != version2) return;
    nameNumbers_ = numbers;
    names_.clear();
    names_.reserve(glyphs.size());
    for (const GlyphPtr& glyph : glyphs) names_.push_back(glyph->name());
}

}  // namespace OpenType
