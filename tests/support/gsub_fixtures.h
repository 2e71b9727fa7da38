#ifndef TESTS_SUPPORT_GSUB_FIXTURES_H
#define TESTS_SUPPORT_GSUB_FIXTURES_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "opentype/gsub/gsub_table.h"
#include "opentype/layout/alternate_selector.h"
#include "opentype/layout/glyph_string.h"
#include "support/font_builder.h"
#include "support/layout_table_bytes.h"
#include "support/recording_font.h"
#include "support/recording_font_file.h"

namespace testing_support {

using GlyphSets = std::map<uint16_t, std::vector<uint16_t>>;

inline std::vector<uint16_t> keysOf(const GlyphSets& sets) {
    std::vector<uint16_t> keys;
    for (const auto& entry : sets) keys.push_back(entry.first);
    return keys;
}

inline Bytes singleFormat1Bytes(const std::vector<uint16_t>& covered, int16_t delta) {
    return OffsetBytes().u16(1).offset(coverageBytes(covered)).u16(static_cast<uint16_t>(delta)).bytes();
}

// glyph → substitute, as a format 2 single substitution.
inline Bytes singleFormat2Bytes(const std::map<uint16_t, uint16_t>& substitutes) {
    OffsetBytes bytes;
    std::vector<uint16_t> covered;
    for (const auto& entry : substitutes) covered.push_back(entry.first);
    bytes.u16(2).offset(coverageBytes(covered)).u16(static_cast<uint32_t>(substitutes.size()));
    for (const auto& entry : substitutes) bytes.u16(entry.second);
    return bytes.bytes();
}

// Multiple (a sequence per glyph) or alternate (a set per glyph) substitution:
// the two share their layout.
inline Bytes glyphSetsBytes(uint16_t format, const GlyphSets& sets) {
    OffsetBytes bytes;
    bytes.u16(format).offset(coverageBytes(keysOf(sets))).u16(static_cast<uint32_t>(sets.size()));
    for (const auto& entry : sets) {
        Bytes set = Bytes().u16(static_cast<uint32_t>(entry.second.size()));
        for (uint16_t glyph : entry.second) set.u16(glyph);
        bytes.offset(set);
    }
    return bytes.bytes();
}

struct LigatureBytes {
    uint16_t glyph;
    // The components after the first.
    std::vector<uint16_t> components;
};

inline Bytes ligatureBytes(const std::map<uint16_t, std::vector<LigatureBytes>>& sets) {
    OffsetBytes bytes;
    std::vector<uint16_t> covered;
    for (const auto& entry : sets) covered.push_back(entry.first);
    bytes.u16(1).offset(coverageBytes(covered)).u16(static_cast<uint32_t>(sets.size()));
    for (const auto& entry : sets) {
        OffsetBytes set;
        set.u16(static_cast<uint32_t>(entry.second.size()));
        for (const LigatureBytes& ligature : entry.second) {
            Bytes table = Bytes().u16(ligature.glyph).u16(static_cast<uint32_t>(ligature.components.size() + 1));
            for (uint16_t component : ligature.components) table.u16(component);
            set.offset(table);
        }
        bytes.offset(set.bytes());
    }
    return bytes.bytes();
}

// The printed text of the OpenType::Exception that action throws, or "" when
// it throws none.
template <class Action>
std::string thrownText(Action action) {
    try {
        action();
    } catch (const OpenType::Exception& exception) {
        return text(exception.text());
    }
    return "";
}

// The printed text of the error with message that the lookups applied to a
// glyph string of the font in file raise.
inline std::string lookupsError(const util::shared_string& file, const std::string& message) {
    return "Font \"" + text(file) + "\", applying OT lookups: " + message + ".";
}

// A selector that answers every request with the same choice and counts them.
class FixedSelector : public OpenType::AlternateSelector {
public:
    explicit FixedSelector(int choice) : choice_(choice) {}
    int chooseAlternate(OpenType::GlyphId, uint16_t) override {
        ++requests;
        return choice_;
    }
    int requests = 0;

private:
    int choice_;
};

// A minimal font of glyphCount glyphs with the given 'GSUB' (and 'GDEF'), read
// and ready for shaping. Glyph g comes from code point 0x40 + g.
class GsubFont {
public:
    explicit GsubFont(const Bytes& gsub, uint16_t glyphCount = 40, const Bytes& gdef = Bytes(),
                      OpenType::LayoutMode layoutMode = OpenType::LayoutMode::classic)
        : font(layoutMode) {
        FontBuilder builder = minimalFont(glyphCount);
        if (gsub.size() != 0) builder.table("GSUB", gsub);
        if (gdef.size() != 0) builder.table("GDEF", gdef);
        font.read(builder.write().c_str());
    }

    std::vector<uint16_t> glyphIds(const OpenType::GlyphString& string) const {
        std::vector<uint16_t> glyphs;
        for (const OpenType::GlyphElementPtr& element : string.elements()) glyphs.push_back(element->glyphId());
        return glyphs;
    }

    void fill(OpenType::GlyphString& string, const std::vector<uint16_t>& glyphs) {
        std::vector<uint32_t> codePoints;
        for (uint16_t glyph : glyphs) codePoints.push_back(0x40u + glyph);
        string.fill(codePoints);
    }

    // Runs the GSUB lookups of the features for script 'latn', language 'DFLT'.
    void substitute(OpenType::GlyphString& string, const std::vector<OpenType::Tag>& features = {OpenType::Tag("test")},
                    OpenType::AlternateSelector* selector = nullptr) {
        FixedSelector declining(-1);
        font.gsub(true)->applyLookups(string, OpenType::Tag("latn"), OpenType::Tag("DFLT"), features,
                                      selector != nullptr ? *selector : declining);
    }

    // The glyphs after substitute.
    std::vector<uint16_t> substituted(const std::vector<uint16_t>& glyphs,
                                      const std::vector<OpenType::Tag>& features = {OpenType::Tag("test")}) {
        OpenType::GlyphString string(&font);
        fill(string, glyphs);
        substitute(string, features);
        return glyphIds(string);
    }

    RecordingFont font;
};

}  // namespace testing_support

#endif
