#include "opentype/font/font.h"

#include <algorithm>
#include <initializer_list>

#include "opentype/core/limits.h"
#include "opentype/glyf/composite_glyph.h"
#include "opentype/glyf/glyph.h"
#include "opentype/glyf/simple_glyph.h"
#include "opentype/tables/cmap_table.h"
#include "opentype/tables/head_table.h"
#include "opentype/tables/hhea_table.h"
#include "opentype/tables/hmtx_table.h"
#include "opentype/tables/kern_table.h"
#include "opentype/tables/loca_table.h"
#include "opentype/tables/maxp_table.h"
#include "opentype/tables/os2_table.h"
#include "opentype/tables/post_table.h"

namespace OpenType {

namespace {

const Tag glyfTag("glyf");

// The Microsoft Unicode subtables: (3,1) holds the BMP, (3,10) every plane.
const uint16_t microsoftPlatform = 3;
const uint16_t bmpEncoding = 1;
const uint16_t fullEncoding = 10;
const uint32_t highestBmpCode = 0xFFFF;
// Every index a 16-bit glyph id can take.
const uint32_t glyphIdCount = 0x10000;

// Tables decoded straight from their bytes, without other tables.
template <class T>
auto decodeWith(Font* font) {
    return [font](const BlockPtr& bytes) { return util::make_counted<T>(font, DataPointer(bytes)); };
}

// The text of a glyph's name, as the name index reads it.
auto nameTextOf(const GlyphList& glyphs) {
    return [&glyphs](uint32_t glyph) {
        const util::shared_string& name = glyphs[glyph]->name();
        return std::string_view(name.data(), name.length());
    };
}

}  // namespace

Font::Font(LayoutMode layoutMode) : policy_(layoutMode) {}

Font::~Font() = default;

bool Font::readsSfntVersion(uint32_t version) const {
    const uint32_t appleTrueTypeVersion = 0x74727565;  // 'true'
    return FontFile::readsSfntVersion(version) || (policy_.readsSfntVersionTrue && version == appleTrueTypeVersion);
}

// ---------------------------------------------------------------- tables

util::counted_ptr<HeadTable> Font::head(bool required) {
    return decodedOnFirstUse(head_, Tag("head"), required, decodeWith<HeadTable>(this));
}

util::counted_ptr<HheaTable> Font::hhea(bool required) {
    return decodedOnFirstUse(hhea_, Tag("hhea"), required, decodeWith<HheaTable>(this));
}

util::counted_ptr<HmtxTable> Font::hmtx(bool required) {
    return decodedOnFirstUse(hmtx_, Tag("hmtx"), required, [this](const BlockPtr& bytes) {
        // One after the other: as arguments their order, and with it which
        // missing table is reported, would be the compiler's choice.
        auto hheaTable = hhea(true);
        auto maxpTable = maxp(true);
        return util::make_counted<HmtxTable>(this, DataPointer(bytes), *hheaTable, *maxpTable);
    });
}

util::counted_ptr<MaxpTable> Font::maxp(bool required) {
    return decodedOnFirstUse(maxp_, Tag("maxp"), required, decodeWith<MaxpTable>(this));
}

util::counted_ptr<LocaTable> Font::loca(bool required) {
    return decodedOnFirstUse(loca_, Tag("loca"), required, [this](const BlockPtr& bytes) {
        auto headTable = head(true);
        auto maxpTable = maxp(true);
        return util::make_counted<LocaTable>(this, DataPointer(bytes), *headTable, *maxpTable);
    });
}

util::counted_ptr<PostTable> Font::post(bool required) {
    return decodedOnFirstUse(post_, Tag("post"), required, decodeWith<PostTable>(this));
}

util::counted_ptr<CmapTable> Font::cmap(bool required) {
    return decodedOnFirstUse(cmap_, Tag("cmap"), required, [this](const BlockPtr& bytes) {
        // Without 'maxp' there is no glyph count to check the mappings against.
        auto maxpTable = maxp(false);
        uint32_t glyphCount = maxpTable ? maxpTable->numGlyphs() : glyphIdCount;
        return util::make_counted<CmapTable>(this, DataPointer(bytes), glyphCount);
    });
}

util::counted_ptr<OS2Table> Font::os2(bool required) {
    return decodedOnFirstUse(os2_, Tag("OS/2"), required, decodeWith<OS2Table>(this));
}

util::counted_ptr<KernTable> Font::kern(bool required) {
    return decodedOnFirstUse(kern_, Tag("kern"), required, decodeWith<KernTable>(this));
}

// ---------------------------------------------------------------- whole font

void Font::read(const util::shared_string& fileName, Progress* progress) {
    FontFile::read(fileName, progress);
    // The container has set the name only now.
    FontErrorContext fontContext(*this);
    head(true);
}

void Font::write(const util::shared_string& fileName) {
    FontErrorContext fontContext(*this);
    std::vector<TablePtr> fileTables = glyphDataExtracted_ ? prepareFileData(fileName) : tables();
    // The (3,1) subtable is the BMP part of the (3,10) one, whatever was added
    // to either.
    if (fullMapping_) {
        bmpMapping_->subtable->clear();
        bmpMapping_->subtable->copyFrom(*fullMapping_->subtable, true, false);
    }
    writeTables(fileName, fileTables);
}

namespace {

// The tables with these added in tag order; the font's own list stays as it is.
std::vector<TablePtr> withTables(std::vector<TablePtr> tables, std::initializer_list<TablePtr> added) {
    for (const TablePtr& table : added) {
        auto at = std::lower_bound(tables.begin(), tables.end(), table->tag(),
                                   [](const TablePtr& held, const Tag& tag) { return held->tag() < tag; });
        tables.insert(at, table);
    }
    return tables;
}

}  // namespace

std::vector<TablePtr> Font::prepareFileData(const util::shared_string& fileName) {
    ErrorContext context("preparing file data for \"" + fileName + "\"");
    auto locaTable = util::make_counted<LocaTable>(this, static_cast<uint32_t>(glyphs_.size() + 1));
    BlockPtr glyfBytes = util::make_counted<MemoryBlock>();
    // A new composite rarely takes more than 64 bytes. Sized so, the block
    // does not double past the need of a large font.
    uint64_t addedGlyphs = glyphs_.size() - std::min<size_t>(glyphs_.size(), maxp(true)->numGlyphs());
    glyfBytes->reserveExactly(static_cast<uint32_t>(std::min<uint64_t>(glyfRoom_ + 64 * addedGlyphs, UINT32_MAX)));
    DataWriter writer(glyfBytes);
    for (const GlyphPtr& glyph : glyphs_) {
        glyph->refreshBounds();
        locaTable->addOffset(glyfBytes->length());
        glyph->write(writer);
        writer.align(4);
    }
    locaTable->addOffset(glyfBytes->length());

    auto hheaTable = hhea(true);
    auto hmtxTable = util::make_counted<HmtxTable>(this, glyphs_, *hheaTable);
    // Before 'maxp' takes the new glyph count: these tables are read with the
    // count they were made for.
    extendGlyphCountTables();
    post(true)->updateFromGlyphs(glyphs_, glyphNames_);
    maxp(true)->updateFromGlyphs(glyphs_);
    head(true)->updateFromGlyphs(glyphs_, *locaTable);
    hheaTable->updateFromGlyphs(glyphs_);
    return withTables(tables(), {util::make_counted<RawTable>(this, glyfTag, glyfBytes), locaTable, hmtxTable});
}

// ---------------------------------------------------------------- glyphs

uint16_t Font::numGlyphs() {
    FontErrorContext fontContext(*this);
    if (glyphDataExtracted_) return static_cast<uint16_t>(glyphs_.size());
    return maxp(true)->numGlyphs();
}

GlyphPtr Font::glyph(GlyphId index) {
    // Shaping asks for glyphs all the time; once they are extracted, a glyph
    // in range is found without the error context that a failure would need.
    if (glyphDataExtracted_ && index < glyphs_.size()) return glyphs_[index];
    FontErrorContext fontContext(*this);
    extractGlyphData();
    if (index >= glyphs_.size()) {
        throw Exception("Glyph index " + util::decimal(index) + " out of bounds ( max " +
                        util::decimal(static_cast<uint32_t>(glyphs_.size())) + ")");
    }
    return glyphs_[index];
}

GlyphId Font::addGlyph(const GlyphPtr& glyph) {
    FontErrorContext fontContext(*this);
    ErrorContext context("adding glyph");
    extractGlyphData();
    if (glyphs_.size() >= limits::maxGlyphs)
        throw Exception("Font cannot hold more than " + util::decimal(limits::maxGlyphs) + " glyphs");
    GlyphId index = static_cast<GlyphId>(glyphs_.size());
    glyphs_.push_back(glyph);
    if (glyphNamesExtracted_) glyphNames_->add(nameTextOf(glyphs_));
    return index;
}

const GlyphList& Font::glyphs() {
    FontErrorContext fontContext(*this);
    extractGlyphData();
    return glyphs_;
}

namespace {

// Decodes the glyph whose data starts at the reader, leaving the reader after
// it. Simple glyphs are kept encoded at the end of encoded.
GlyphPtr decodeGlyph(Font* font, uint32_t index, const util::shared_string& name, const HorizontalMetric& metric,
                     DataPointer& reader, DataWriter& encoded) {
    int16_t numberOfContours = reader.readInt16();
    if (numberOfContours > 0) {
        return util::make_counted<SimpleGlyph>(name, metric, static_cast<uint16_t>(numberOfContours), reader, encoded);
    }
    if (numberOfContours == -1) return util::make_counted<CompositeGlyph>(font, name, metric, reader);
    throw Exception("Invalid number of contours in glyph " + util::decimal(index) + ": " +
                    util::shared_string(int32_t(numberOfContours)));
}

}  // namespace

void Font::extractGlyphData(ProgressTask* progress) {
    if (glyphDataExtracted_) return;
    FontErrorContext fontContext(*this);
    ErrorContext context("extracting glyph data");
    auto locaTable = loca(true);
    auto postTable = post(true);
    auto hmtxTable = hmtx(true);
    BlockPtr glyfBytes = find(glyfTag, true)->serialise();
    const std::vector<uint32_t>& offsets = locaTable->offsets();
    if (progress != nullptr) progress->setTotal(static_cast<double>(offsets.size()));

    // Built aside, so that a failure leaves no half-filled glyph list behind.
    GlyphList glyphs;
    glyphs.reserve(offsets.size());
    // The simple glyphs are kept encoded in blocks of about keptBlockSize
    // bytes, each released when its glyphs have been written.
    constexpr uint32_t keptBlockSize = 1 << 18;
    DataWriter encoded(util::make_counted<MemoryBlock>());
    uint64_t keptLength = 0;
    // Room for the glyphs that are encoded only when written, and for
    // aligning every glyph to 4 bytes.
    uint64_t room = 3 * uint64_t(offsets.size());
    for (uint32_t i = 0; i + 1 < offsets.size(); ++i) {
        util::shared_string name = postTable->glyphName(i);
        HorizontalMetric metric = hmtxTable->metric(static_cast<GlyphId>(i));
        if (offsets[i] == offsets[i + 1]) {
            glyphs.push_back(util::make_counted<Glyph>(name, metric));
        } else {
            if (encoded.offset() >= keptBlockSize) {
                keptLength += encoded.offset();
                encoded = DataWriter(util::make_counted<MemoryBlock>());
            }
            // Room for the glyph that crosses the size, unless it is vast.
            if (encoded.offset() == 0) encoded.block()->reserveExactly(keptBlockSize + keptBlockSize / 4);
            DataPointer reader(glyfBytes, offsets[i]);
            uint32_t kept = encoded.offset();
            glyphs.push_back(decodeGlyph(this, i, name, metric, reader, encoded));
            uint64_t end = reader.offset();
            if (encoded.offset() == kept) room += end - offsets[i];
            if (end > offsets[i + 1]) throw Exception("Overlapping glyph data in glyph " + util::decimal(i));
            if (((end + 3) & ~uint64_t(3)) < offsets[i + 1])
                warn("Gap between glyph data positions in glyph " + util::decimal(i));
        }
        if (progress != nullptr) progress->setDone(i);
    }

    glyfRoom_ = std::min<uint64_t>(room + keptLength + encoded.offset(), UINT32_MAX);
    glyphs_ = std::move(glyphs);
    remove(Tag("loca"), true);
    remove(Tag("hmtx"), true);
    loca_.reset();
    hmtx_.reset();
    postTable->clearNames();
    remove(glyfTag, true);
    glyphDataExtracted_ = true;
}

void Font::extractGlyphNames(ProgressTask* progress) {
    if (glyphNamesExtracted_) return;
    FontErrorContext fontContext(*this);
    ErrorContext context("extracting glyph names");
    extractGlyphData();
    if (progress != nullptr) progress->setTotal(static_cast<double>(glyphs_.size()));
    // Room for the glyphs a run adds (a tenth to a third of a font's as a
    // rule), so that the index seldom grows: growing reads every name again.
    glyphNames_ =
        util::make_counted<PostNameNumbers>(std::min<size_t>(glyphs_.size() + glyphs_.size() / 2, limits::maxGlyphs));
    for (size_t i = 0; i < glyphs_.size(); ++i) {
        // A name that occurs twice keeps its first glyph.
        glyphNames_->add(nameTextOf(glyphs_));
        if (progress != nullptr) progress->setDone(static_cast<double>(i));
    }
    glyphNamesExtracted_ = true;
}

std::optional<GlyphId> Font::glyphNamed(const util::shared_string& name) {
    // Asked for every new glyph: once the names are in, without the error
    // context that extracting them would need.
    if (!glyphNamesExtracted_) {
        FontErrorContext fontContext(*this);
        extractGlyphNames();
    }
    std::optional<uint32_t> glyph =
        glyphNames_->glyphNamed(std::string_view(name.data(), name.length()), nameTextOf(glyphs_));
    if (!glyph) return std::nullopt;
    return static_cast<GlyphId>(*glyph);
}

// ---------------------------------------------------------------- mappings

GlyphId Font::charToGlyph(uint32_t codePoint) {
    FontErrorContext fontContext(*this);
    extractGlyphMappings();
    return currentMapping_->subtable->glyphForCode(codePoint);
}

void Font::addMapping(uint32_t codePoint, GlyphId glyph) {
    FontErrorContext fontContext(*this);
    extractGlyphData();
    extractGlyphMappings();
    if (glyph >= glyphs_.size()) throw Exception("Cannot add mapping to non-existing glyph " + util::decimal(glyph));
    if (codePoint > highestBmpCode && !fullMapping_) {
        // The first supplementary code point moves all mapping work to a new
        // (3,10) subtable that starts with the BMP mappings.
        fullMapping_ = util::make_counted<CmapEncodingRecord>(
            this, cmap(true)->addSubtable(microsoftPlatform, fullEncoding, 0, 12));
        currentMapping_ = fullMapping_;
        fullMapping_->subtable->copyFrom(*bmpMapping_->subtable, true, false);
    }
    currentMapping_->subtable->addMapping(codePoint, glyph);
}

CodeMappingList Font::characterMappings() {
    FontErrorContext fontContext(*this);
    extractGlyphMappings();
    return currentMapping_->subtable->mappings();
}

void Font::extractGlyphMappings() {
    if (currentMapping_) return;
    FontErrorContext fontContext(*this);
    ErrorContext context("extracting glyph mappings");
    auto cmapTable = cmap(true);
    auto bmp = cmapTable->findSubtable(microsoftPlatform, bmpEncoding, 0, false);
    auto full = cmapTable->findSubtable(microsoftPlatform, fullEncoding, 0, false);
    if (!bmp && !full) throw Exception("No Microsoft Unicode mapping table found");
    if (!full) {
        bmpMapping_ = bmp;
        currentMapping_ = bmp;
        return;
    }
    if (bmp) {
        full->subtable->copyFrom(*bmp->subtable, true, false);
    } else {
        // Filled from the (3,10) subtable when the font is written.
        bmp =
            util::make_counted<CmapEncodingRecord>(this, cmapTable->addSubtable(microsoftPlatform, bmpEncoding, 0, 4));
    }
    bmpMapping_ = bmp;
    fullMapping_ = full;
    currentMapping_ = full;
}

}  // namespace OpenType
