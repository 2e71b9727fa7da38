#include "tool/conversion.h"

#include <memory>

#include "opentype/font/font.h"
#include "opentype/layout/alternate_selector.h"
#include "tool/console.h"
#include "tool/console_font.h"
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

bool canDraw(OpenType::Font& font, const std::vector<uint32_t>& codePoints) {
    for (uint32_t codePoint : codePoints)
        if (font.charToGlyph(codePoint) == 0) return false;
    return true;
}

}  // namespace

void makeLegacyComposites(OpenType::Font& font, const UnicodeDataList& characters, const GlyphNameList& names,
                          const UnicodeRangeList& ranges, DesignedPlacement* designed) {
    if (ranges.empty()) return;
    // Decodes GSUB and GPOS now, so that their warnings follow the start line.
    font.languageTags((*ranges.begin())->script());

    RangeCursor cursor(ranges);
    LegacyAlternateSelector selector;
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

        LegacyGlyphString string(&font);
        string.fill(character->decomposition());
        string.applyLookups(range->script(), range->language(), range->features(), selector);
        if (designed != nullptr)
            designed->apply(string, character->decomposition(), codePoint,
                            {range->script(), range->language(), range->features(), selector});
        OpenType::GlyphId glyph = string.buildComposite(names.nameFor(codePoint));
        font.addMapping(codePoint, glyph);
    }
}

namespace {

// Everything a conversion holds for the whole run.
struct ConversionRun {
    ConversionRun(OpenType::LayoutMode layoutMode, Placement placement) : font(layoutMode), placement(placement) {}

    ConsoleFont font;
    UnicodeDataList characters;
    GlyphNameList names;
    UnicodeRangeList ranges;
    Placement placement;

    void run(const util::shared_string& inputPath, const util::shared_string& outputPath) {
        font.read(inputPath);
        characters = UnicodeDataList::read("UnicodeData.txt");
        names = GlyphNameList::read("glyphlist.txt");
        ranges = UnicodeRangeList::read("UnicodeRanges.txt");
        printLine("Making legacy composite characters...");
        if (placement == Placement::designed) {
            DesignedPlacement designed(font, names, CharacterClasses::read("UnicodeData.txt"));
            makeLegacyComposites(font, characters, names, ranges, &designed);
        } else {
            makeLegacyComposites(font, characters, names, ranges);
        }
        font.write(outputPath);
    }
};

}  // namespace

void convertFont(const util::shared_string& inputPath, const util::shared_string& outputPath,
                 OpenType::LayoutMode layoutMode, Placement placement) {
    ConversionRun(layoutMode, placement).run(inputPath, outputPath);
}

void convertFontLeavingMemory(const util::shared_string& inputPath, const util::shared_string& outputPath,
                              OpenType::LayoutMode layoutMode, Placement placement) {
    auto conversion = std::make_unique<ConversionRun>(layoutMode, placement);
    conversion->run(inputPath, outputPath);
    // Deliberately not released: the process ends right after.
    conversion.release();
}
