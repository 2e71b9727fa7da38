#ifndef OPENTYPE_FONT_FONT_H
#define OPENTYPE_FONT_FONT_H

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "opentype/core/diagnostics.h"
#include "opentype/core/types.h"
#include "opentype/file/font_file.h"
#include "opentype/glyf/glyph_list.h"
#include "opentype/glyf/outline.h"
#include "opentype/layout/layout_font.h"
#include "opentype/tables/cmap_subtable.h"
#include "opentype/tables/post_name_numbers.h"
#include "opentype/variations/item_variation_store.h"
#include "opentype/variations/variation_deltas.h"
#include "util/counted_ptr.h"
#include "util/shared_string.h"

namespace OpenType {

class HeadTable;
class HheaTable;
class HmtxTable;
class MaxpTable;
class LocaTable;
class PostTable;
class CmapTable;
struct CmapEncodingRecord;
class OS2Table;
class Coverage;
class GDEFTable;
class GSUBTable;
class GPOSTable;
class VheaTable;
class VmtxTable;
class HdmxTable;
class LTSHTable;
class GvarTable;
class MetricsVariationsTable;
class SbixTable;
class KernTable;

// A font whose tables are decoded on first use. It owns the glyph list once
// the glyphs are cut out of 'glyf', maps characters through the Microsoft
// Unicode subtables and rebuilds every glyph-dependent table when written.
// Its tables, glyphs and layout objects know it only as the font file, glyph
// source or layout font of the layers below. The warning operation stays
// abstract: the program using the library decides what a warning does.
class Font : public LayoutFont {
public:
    explicit Font(LayoutMode layoutMode = LayoutMode::classic);
    ~Font() override;

    void read(const util::shared_string& fileName, Progress* progress = nullptr) override;
    void write(const util::shared_string& fileName) override;
    void extractAllTables(Progress* progress = nullptr) override;

    // Table getters: decode on first request under "extracting '<tag>' table".
    util::counted_ptr<HeadTable> head(bool required);
    util::counted_ptr<HheaTable> hhea(bool required);
    util::counted_ptr<HmtxTable> hmtx(bool required);
    util::counted_ptr<MaxpTable> maxp(bool required);
    util::counted_ptr<LocaTable> loca(bool required);
    util::counted_ptr<PostTable> post(bool required);
    util::counted_ptr<CmapTable> cmap(bool required);
    util::counted_ptr<OS2Table> os2(bool required);
    util::counted_ptr<KernTable> kern(bool required);
    util::counted_ptr<GDEFTable> gdef(bool required);
    util::counted_ptr<GSUBTable> gsub(bool required);
    util::counted_ptr<GPOSTable> gpos(bool required);
    // The tables sized by the glyph count that only added glyphs make the
    // writer decode (implemented in font_glyph_tables.cpp).
    util::counted_ptr<VheaTable> vhea(bool required);
    util::counted_ptr<VmtxTable> vmtx(bool required);
    util::counted_ptr<HdmxTable> hdmx(bool required);
    util::counted_ptr<LTSHTable> ltsh(bool required);
    util::counted_ptr<GvarTable> gvar(bool required);
    util::counted_ptr<MetricsVariationsTable> hvar(bool required);
    util::counted_ptr<MetricsVariationsTable> vvar(bool required);
    util::counted_ptr<SbixTable> sbix(bool required);

    // Glyphs.
    uint16_t numGlyphs() override;
    GlyphPtr glyph(GlyphId index) override;
    GlyphId addGlyph(const GlyphPtr& glyph);
    void extractGlyphData(ProgressTask* progress = nullptr);
    void extractGlyphNames(ProgressTask* progress = nullptr);
    // The first glyph with this name. Names are read with the glyphs: in a
    // font whose 'post' keeps none (version 3.0) every name is empty.
    std::optional<GlyphId> glyphNamed(const util::shared_string& name);
    const GlyphList& glyphs();

    // Character mappings.
    GlyphId charToGlyph(uint32_t codePoint) override;
    void addMapping(uint32_t codePoint, GlyphId glyph);
    // Every character mapped, with its glyph, by code point.
    CodeMappingList characterMappings();
    void extractGlyphMappings();

    // Layout support (implemented beside the layout tables, in font_layout.cpp).
    const LayoutPolicy& layoutPolicy() const noexcept override { return policy_; }
    uint16_t glyphClass(GlyphId glyph) override;
    uint16_t markAttachClass(GlyphId glyph) override;
    bool repeatGDEFFailure() override;
    const Coverage* markGlyphSet(uint16_t index) override;
    void applyLookups(GlyphString& string, const Tag& script, const Tag& language, const std::vector<Tag>& featureTags,
                      AlternateSelector& selector) override;
    std::vector<Tag> languageTags(const Tag& script);
    // Writes 'GSUB' with a first lookup that replaces each glyph of sequences
    // by its sequence, run by 'ccmp' in every language system (a font without
    // 'GSUB' gets one of the scripts of its 'GPOS') and by 'rvrn', and makes
    // every added glyph a base glyph in the glyph class definition of 'GDEF'.
    void extendLayoutTables(const std::map<GlyphId, std::vector<GlyphId>>& sequences);

    // Glyph variations (implemented in font_variations.cpp).
    // Whether the font has glyph variations: 'fvar' and 'gvar'.
    bool isVariable();
    bool tracksVariations() override;
    const VariationDeltas& advanceVariation(GlyphId glyph) override;
    const VariationDeltas& deviceVariation(uint32_t index) override;
    const VariationDeltas& positioningDeviceVariation(uint32_t offset) override;
    VariationVector pointVariation(GlyphId glyph, uint16_t point) override;
    // How the left side bearing point of a glyph moves: where its outline
    // stands against its origin.
    VariationDeltas bearingShiftVariation(GlyphId glyph);
    // Where the font tracks variations: how the component offsets (one per
    // component, in order) and the advance of an added glyph vary, for its
    // 'gvar' and 'HVAR' entries.
    void setGlyphVariation(GlyphId glyph, std::vector<VariationVector> componentOffsets, VariationDeltas advance);
    // The regions of every glyph's variations and of the stores the shaping
    // reads: where the font's masters lie. Regions added to it may carry the
    // variations of added glyphs.
    RegionList& variationRegions();
    // A glyph's outline and metrics at a location, as an instance there has
    // them: the left side bearing from the outline's control box.
    Outline outlineAt(GlyphId glyph, const Location& location);
    HorizontalMetric metricAt(GlyphId glyph, const Location& location);
    // The same, given the glyph's outline there (outlineAt's).
    HorizontalMetric metricAt(GlyphId glyph, const Location& location, const Outline& outlineThere);

protected:
    // Full layout mode also reads Apple's tag for TrueType outlines, 'true'.
    bool readsSfntVersion(uint32_t version) const override;

private:
    // The steps every table getter shares: return the decoded table if there
    // is one; otherwise, under "extracting '<tag>' table", find the raw table,
    // decode it with make(bytes) and put the result in its place.
    template <class T, class Make>
    util::counted_ptr<T> decodedOnFirstUse(util::counted_ptr<T>& field, const Tag& tag, bool required, Make make);
    // The tables of the file: the font's own with the glyph tables built
    // from the glyph list.
    std::vector<TablePtr> prepareFileData(const util::shared_string& fileName);
    // Gives the tables sized by the glyph count an entry for each added glyph
    // and empties 'DSIG'; reads the count the font had from 'maxp'.
    void extendGlyphCountTables();
    util::counted_ptr<GDEFTable> glyphDefinitions();
    // The variation stores the shaping reads, decoded at once; false, with a
    // warning, when one cannot be used.
    bool prepareVariations();
    // The entries of the added glyphs in 'gvar' and 'HVAR' (or the warning
    // of classic mode).
    void extendGlyphVariations(uint16_t oldCount, const std::vector<GlyphId>& bases);
    // A new glyph's 'gvar' entry, whose points move as points says.
    BlockPtr glyphVariationData(GlyphId glyph, const std::vector<VariationVector>& points);
    // How each point of a glyph of the font, then its phantom points, moves;
    // without outline, its phantom points alone.
    const std::vector<VariationVector>& pointVariations(GlyphId glyph, bool outline);
    struct GlyphMoves {
        std::vector<VariationVector> points;
        VariationDeltas left;
    };
    GlyphMoves glyphMoves(GlyphId glyph);
    // outlineAt, each component glyph assembled once whatever number of
    // times the composites name it.
    Outline outlineAt(GlyphId glyph, const Location& location, std::map<GlyphId, Outline>& assembled);
    void addDecompositionLookup(const std::map<GlyphId, std::vector<GlyphId>>& sequences);

    LayoutPolicy policy_;
    // Full mode reports a GDEF that cannot be decoded once and then goes on
    // without it.
    bool gdefUnusable_ = false;

    bool glyphDataExtracted_ = false;
    GlyphList glyphs_;
    // About the length of 'glyf' as the glyphs as read will be written.
    uint32_t glyfRoom_ = 0;
    bool glyphNamesExtracted_ = false;
    // Also what 'post' writes the names with.
    util::counted_ptr<PostNameNumbers> glyphNames_;
    util::counted_ptr<CmapEncodingRecord> currentMapping_;
    util::counted_ptr<CmapEncodingRecord> bmpMapping_;
    util::counted_ptr<CmapEncodingRecord> fullMapping_;

    util::counted_ptr<HeadTable> head_;
    util::counted_ptr<HheaTable> hhea_;
    util::counted_ptr<HmtxTable> hmtx_;
    util::counted_ptr<MaxpTable> maxp_;
    util::counted_ptr<LocaTable> loca_;
    util::counted_ptr<PostTable> post_;
    util::counted_ptr<CmapTable> cmap_;
    util::counted_ptr<OS2Table> os2_;
    util::counted_ptr<KernTable> kern_;
    util::counted_ptr<GDEFTable> gdef_;
    // What decoding a 'GDEF' that failed gave, handed out again at each request.
    std::optional<Diagnostics> gdefFailure_;
    util::counted_ptr<GSUBTable> gsub_;
    util::counted_ptr<GPOSTable> gpos_;
    util::counted_ptr<VheaTable> vhea_;
    util::counted_ptr<VmtxTable> vmtx_;
    util::counted_ptr<HdmxTable> hdmx_;
    util::counted_ptr<LTSHTable> ltsh_;
    util::counted_ptr<GvarTable> gvar_;
    util::counted_ptr<MetricsVariationsTable> hvar_;
    util::counted_ptr<MetricsVariationsTable> vvar_;
    util::counted_ptr<SbixTable> sbix_;

    std::optional<bool> tracksVariations_;
    RegionList regions_;
    bool allRegionsRead_ = false;
    std::optional<ItemVariationStore> gdefStore_;
    struct AddedGlyphVariation {
        std::vector<VariationVector> componentOffsets;
        VariationDeltas advance;
    };
    std::map<GlyphId, AddedGlyphVariation> addedGlyphVariations_;
    std::map<GlyphId, std::vector<VariationVector>> pointVariations_;
    std::map<GlyphId, std::vector<VariationVector>> phantomVariations_;
    // What the shaping asks for again and again.
    std::vector<std::optional<VariationDeltas>> advanceVariations_;
    std::map<uint32_t, VariationDeltas> deviceVariations_;
};

template <class T, class Make>
util::counted_ptr<T> Font::decodedOnFirstUse(util::counted_ptr<T>& field, const Tag& tag, bool required, Make make) {
    if (field) return field;
    FontErrorContext fontContext(*this);
    ErrorContext context("extracting '" + tag.text() + "' table");
    TablePtr raw = find(tag, required);
    if (!raw) return field;
    field = util::counted_ptr<T>(make(raw->serialise()));
    replace(field, true);
    return field;
}

}  // namespace OpenType

#endif
