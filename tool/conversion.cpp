#include "tool/conversion.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "opentype/font/font.h"
#include "opentype/font/legacy_kerning.h"
#include "opentype/glyf/glyph.h"
#include "opentype/layout/alternate_selector.h"
#include "opentype/tables/post_table.h"
#include "tool/console.h"
#include "tool/console_font.h"
#include "tool/designed_variations.h"
#include "tool/glyph_names.h"
#include "tool/legacy_glyph_string.h"
#include "tool/unicode_data.h"
#include "tool/unicode_ranges.h"

namespace {

// Alternate substitution would pick a stylistic variant; a legacy composite
// always keeps the default glyph.
class LegacyAlternateSelector : public OpenType::AlternateSelector {
public:
    int chooseAlternate(OpenType::GlyphId, uint16_t) override { return -1; }
};

// Walks the ranges forward as the code points rise; a code point below the
// current range lies in no range.
class RangeCursor {
public:
    explicit RangeCursor(const UnicodeRangeList& ranges) : current_(ranges.begin()), end_(ranges.end()) {}

    // The range holding codePoint, or null.
    const UnicodeRange* rangeOf(uint32_t codePoint) {
        while (current_ != end_ && (*current_)->compare(codePoint) == 1) ++current_;
        if (current_ == end_ || (*current_)->compare(codePoint) != 0) return nullptr;
        return current_->get();
    }

private:
    UnicodeRangeList::const_iterator current_;
    UnicodeRangeList::const_iterator end_;
};

// The advance every character of a font whose 'post' declares a fixed pitch
// takes: the one most of its glyphs with an advance share. Not hhea's
// advanceWidthMax, which the few double-width glyphs such a font may hold
// (Noto Sans Mono's) would set. Worked out at the first composite, from the
// glyphs as read: they are read by then, so no message moves.
class FixedPitch {
public:
    explicit FixedPitch(OpenType::Font& font) : font_(font) {}

    // The pitch a composite of this advance would break, if any. Zero keeps
    // it too: a combining character takes no cell.
    std::optional<uint16_t> brokenBy(uint16_t advance) {
        if (!known_) {
            pitch_ = sharedAdvance();
            known_ = true;
        }
        if (!pitch_ || advance == *pitch_ || advance == 0) return std::nullopt;
        return pitch_;
    }

private:
    std::optional<uint16_t> sharedAdvance() {
        if (font_.post(true)->isFixedPitch() == 0) return std::nullopt;
        std::vector<uint16_t> advances;
        for (const OpenType::GlyphPtr& glyph : font_.glyphs())
            if (glyph->metric().advanceWidth != 0) advances.push_back(glyph->metric().advanceWidth);
        std::sort(advances.begin(), advances.end());
        std::optional<uint16_t> shared;
        size_t longest = 0;
        // Of advances shared equally often, the smallest.
        for (auto run = advances.begin(); run != advances.end();) {
            auto next = std::upper_bound(run, advances.end(), *run);
            if (size_t(next - run) > longest) {
                longest = next - run;
                shared = *run;
            }
            run = next;
        }
        return shared;
    }

    OpenType::Font& font_;
    bool known_ = false;
    std::optional<uint16_t> pitch_;
};

void warnOfBrokenPitch(OpenType::Font& font, const UnicodeCharacter& character, uint16_t advance, uint16_t pitch) {
    OpenType::FontErrorContext fontContext(font);
    OpenType::ErrorContext context("building " + character.label());
    OpenType::Exception warning("Composite advance " + util::decimal(advance) + " differs from the fixed pitch " +
                                util::decimal(pitch));
    warning.addMessage("This character will be left out");
    font.warn(util::make_counted<OpenType::Exception>(warning));
}

void warnOfUnvariedPlacement(OpenType::Font& font, const UnicodeCharacter& character) {
    OpenType::FontErrorContext fontContext(font);
    OpenType::ErrorContext context("building " + character.label());
    OpenType::Exception warning("Designed placement makes other glyphs at a master of the font");
    warning.addMessage("This character is placed as designed at the default instance only");
    font.warn(util::make_counted<OpenType::Exception>(warning));
}

std::vector<OpenType::GlyphId> shapedGlyphs(const OpenType::GlyphString& string) {
    std::vector<OpenType::GlyphId> glyphs;
    glyphs.reserve(string.elements().size());
    for (const OpenType::GlyphElementPtr& element : string.elements()) glyphs.push_back(element->glyphId());
    return glyphs;
}

// The glyphs the kerning lookups see in a composite's place: those of its
// decomposition as a layout engine shapes it, whatever spelling, features
// and designed placement then draw.
std::vector<OpenType::GlyphId> kerningGlyphs(OpenType::Font& font, const std::vector<uint32_t>& decomposition,
                                             const std::vector<uint32_t>& spelling,
                                             const std::vector<OpenType::Tag>& features,
                                             const LegacyGlyphString& shapedSpelling,
                                             const DesignedPlacement::Shaping& shaping) {
    if (spelling == decomposition && features == shaping.features) return shapedGlyphs(shapedSpelling);
    LegacyGlyphString string(&font);
    string.fill(decomposition);
    string.applyLookups(shaping.script, shaping.language, shaping.features, shaping.selector);
    return shapedGlyphs(string);
}

bool canDraw(OpenType::Font& font, const std::vector<uint32_t>& codePoints) {
    for (uint32_t codePoint : codePoints)
        if (font.charToGlyph(codePoint) == 0) return false;
    return true;
}

// The glyphs the font as read (its first glyphCount glyphs) maps the
// character's canonical decomposition to, if it has one and they all exist.
std::optional<std::vector<OpenType::GlyphId>> decompositionGlyphs(OpenType::Font& font,
                                                                  const UnicodeDataList& characters, size_t index,
                                                                  uint16_t glyphCount) {
    std::optional<std::vector<uint32_t>> decomposition = characters.canonicalExpansionAt(index);
    if (!decomposition) return std::nullopt;
    std::vector<OpenType::GlyphId> glyphs;
    for (uint32_t codePoint : *decomposition) {
        OpenType::GlyphId glyph = font.charToGlyph(codePoint);
        if (glyph == 0 || glyph >= glyphCount) return std::nullopt;
        glyphs.push_back(glyph);
    }
    return glyphs;
}

}  // namespace

AddedComposites makeLegacyComposites(OpenType::Font& font, const UnicodeDataList& characters,
                                     const GlyphNameList& names, const UnicodeRangeList& ranges,
                                     AddedComposites::Wanted wanted, DesignedPlacement* designed,
                                     DesignedVariations* varied) {
    AddedComposites added;
    if (ranges.empty()) return added;
    // Decodes GSUB and GPOS now, so that their warnings follow the start line.
    font.languageTags((*ranges.begin())->script());

    RangeCursor cursor(ranges);
    LegacyAlternateSelector selector;
    FixedPitch pitch(font);
    uint16_t glyphCount = font.numGlyphs();
    for (size_t i = 0; i < characters.size(); ++i) {
        // Most characters lie in no range to treat: they are not expanded.
        uint32_t codePoint = characters.codePointAt(i);
        const UnicodeRange* range = cursor.rangeOf(codePoint);
        if (range == nullptr || range->script().isZero()) continue;
        util::counted_ptr<UnicodeCharacter> character = characters.expandedAt(i);
        if (font.charToGlyph(codePoint) != 0) {
            printLine("Mapping for " + character->label() + " already exists.");
            continue;
        }
        if (!canDraw(font, character->decomposition())) continue;

        std::vector<uint32_t> spelling = designed != nullptr ? designed->spelling(codePoint, character->decomposition())
                                                             : character->decomposition();
        const DesignedPlacement::Shaping shaping{range->script(), range->language(), range->features(), selector};
        const std::vector<OpenType::Tag>& features =
            designed != nullptr ? designed->features(spelling, shaping) : shaping.features;
        LegacyGlyphString string(&font);
        string.fill(spelling);
        string.applyLookups(shaping.script, shaping.language, features, shaping.selector);
        std::vector<OpenType::GlyphId> standIns;
        if (wanted.standIns)
            standIns = kerningGlyphs(font, character->decomposition(), spelling, features, string, shaping);
        if (designed != nullptr) designed->apply(string, spelling, codePoint, shaping);
        if (varied != nullptr && !varied->vary(string, spelling, codePoint, shaping, features))
            warnOfUnvariedPlacement(font, *character);
        if (std::optional<uint16_t> broken = pitch.brokenBy(string.advance())) {
            warnOfBrokenPitch(font, *character, string.advance(), *broken);
            continue;
        }
        OpenType::GlyphId glyph = string.buildComposite(names.freeNameFor(codePoint, font));
        font.addMapping(codePoint, glyph);
        if (wanted.decompositions)
            if (auto glyphs = decompositionGlyphs(font, characters, i, glyphCount))
                added.decompositions[glyph] = *glyphs;
        if (wanted.standIns) added.standIns.emplace_back(glyph, std::move(standIns));
    }
    return added;
}

AddedComposites::Wanted AddedComposites::wantedBy(const RunOptions& options) {
    // An existing 'kern' table takes pairs for the composites with the layout
    // tables; a new one is built with them.
    return {options.extendLayoutTables || options.buildKernTable, options.extendLayoutTables};
}

namespace {

// Where a 'kern' table too small for all pairs keeps them first.
enum KerningTier : uint8_t { basicLatin = 1, latinSupplements, rangeScripts, otherCharacters };

KerningTier kerningTierOf(uint32_t codePoint, RangeCursor& cursor) {
    if (codePoint <= 0x7F) return basicLatin;
    if (codePoint <= 0x17F) return latinSupplements;
    const UnicodeRange* range = cursor.rangeOf(codePoint);
    return range != nullptr && !range->script().isZero() ? rangeScripts : otherCharacters;
}

// The tier of each glyph: the first of the characters mapped to it.
OpenType::KerningTiers kerningTiers(OpenType::Font& font, const UnicodeRangeList& ranges) {
    OpenType::KerningTiers tiers;
    tiers.ofGlyph.assign(font.numGlyphs(), OpenType::KerningTiers::unmapped);
    RangeCursor cursor(ranges);
    for (const OpenType::CodeMapping& mapping : font.characterMappings()) {
        if (mapping.glyph == 0 || mapping.glyph >= tiers.ofGlyph.size()) continue;
        uint8_t& tier = tiers.ofGlyph[mapping.glyph];
        KerningTier ofCharacter = kerningTierOf(mapping.code, cursor);
        if (tier == OpenType::KerningTiers::unmapped || ofCharacter < tier) tier = ofCharacter;
    }
    return tiers;
}

std::vector<OpenType::Tag> scriptsOf(const UnicodeRangeList& ranges) {
    std::vector<OpenType::Tag> scripts;
    for (const auto& range : ranges)
        if (!range->script().isZero() && std::find(scripts.begin(), scripts.end(), range->script()) == scripts.end())
            scripts.push_back(range->script());
    return scripts;
}

}  // namespace

void addLegacyKerning(OpenType::Font& font, const std::vector<OpenType::CompositeStandIns>& composites,
                      const UnicodeRangeList& ranges, const RunOptions& options) {
    if (options.extendLayoutTables) OpenType::extendKernTable(font, composites);
    if (options.buildKernTable)
        OpenType::buildKernTable(font, scriptsOf(ranges), composites, kerningTiers(font, ranges));
}

namespace {

// Designed placement's moves are worked out at the default instance and at
// each master, and interpolated between them; classic mode says that its new
// glyphs do not vary already.
void warnOfDesignedVariations(OpenType::Font& font, const DesignedVariations& varied) {
    OpenType::FontErrorContext fontContext(font);
    font.warn(varied.followsTheMasters()
                  ? "The font is variable: designed placement is right at the default instance, the masters and the "
                    "corners of the design space, and interpolated between them (shaped placement makes the new "
                    "glyphs right at every instance)"
                  : "The font is variable: designed placement is right at the default instance only, its masters and "
                    "corners being too many to work it out at (shaped placement makes the new glyphs right at every "
                    "instance)");
}

}  // namespace

void addLegacyComposites(OpenType::Font& font, const UnicodeDataList& characters, const GlyphNameList& names,
                         const UnicodeRangeList& ranges, const RunOptions& options,
                         const util::shared_string& unicodeDataFile) {
    AddedComposites added;
    if (options.placement == Placement::designed) {
        CharacterClasses classes = CharacterClasses::read(unicodeDataFile);
        DesignedPlacement designed(font, names, classes);
        std::optional<DesignedVariations> varied;
        if (font.tracksVariations()) {
            varied.emplace(font, names, classes);
            warnOfDesignedVariations(font, *varied);
        }
        added = makeLegacyComposites(font, characters, names, ranges, AddedComposites::wantedBy(options), &designed,
                                     varied ? &*varied : nullptr);
    } else {
        added = makeLegacyComposites(font, characters, names, ranges, AddedComposites::wantedBy(options));
    }
    if (options.extendLayoutTables) font.extendLayoutTables(added.decompositions);
    addLegacyKerning(font, added.standIns, ranges, options);
}

namespace {

// Everything a conversion holds for the whole run.
struct ConversionRun {
    explicit ConversionRun(const RunOptions& options) : options(options), font(options.layoutMode) {}

    RunOptions options;
    ConsoleFont font;
    UnicodeDataList characters;
    GlyphNameList names;
    UnicodeRangeList ranges;

    void run(const util::shared_string& inputPath, const util::shared_string& outputPath) {
        font.read(inputPath);
        characters = UnicodeDataList::read("UnicodeData.txt");
        names = GlyphNameList::read("glyphlist.txt");
        ranges = UnicodeRangeList::read("UnicodeRanges.txt");
        printLine("Making legacy composite characters...");
        addLegacyComposites(font, characters, names, ranges, options, "UnicodeData.txt");
        font.write(outputPath);
    }
};

}  // namespace

void convertFont(const util::shared_string& inputPath, const util::shared_string& outputPath,
                 const RunOptions& options) {
    ConversionRun(options).run(inputPath, outputPath);
}

void convertFontLeavingMemory(const util::shared_string& inputPath, const util::shared_string& outputPath,
                              const RunOptions& options) {
    auto conversion = std::make_unique<ConversionRun>(options);
    conversion->run(inputPath, outputPath);
    // Deliberately not released: the process ends right after.
    conversion.release();
}
