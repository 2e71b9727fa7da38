#ifndef TESTS_SUPPORT_GPOS_FIXTURES_H
#define TESTS_SUPPORT_GPOS_FIXTURES_H

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "opentype/gpos/gpos_table.h"
#include "opentype/layout/glyph_string.h"
#include "support/font_builder.h"
#include "support/gsub_fixtures.h"
#include "support/layout_table_bytes.h"
#include "support/recording_font.h"

namespace testing_support {

struct Point {
    int16_t x;
    int16_t y;
};

inline Bytes anchorBytes(Point point) { return Bytes().u16(1).i16(point.x).i16(point.y); }

// A mark glyph's class and anchor.
struct MarkBytes {
    uint16_t markClass;
    Point anchor;
};

// Per glyph, one anchor per class; an absent one is written as offset 0.
using ClassAnchorBytes = std::vector<std::optional<Point>>;

inline void appendClassAnchors(OffsetBytes& bytes, const ClassAnchorBytes& anchors) {
    for (const std::optional<Point>& anchor : anchors) {
        if (anchor)
            bytes.offset(anchorBytes(*anchor));
        else
            bytes.u16(0);
    }
}

inline Bytes markArrayBytes(const std::map<uint16_t, MarkBytes>& marks) {
    OffsetBytes bytes;
    bytes.u16(static_cast<uint32_t>(marks.size()));
    for (const auto& entry : marks) bytes.u16(entry.second.markClass).offset(anchorBytes(entry.second.anchor));
    return bytes.bytes();
}

template <class Value>
std::vector<uint16_t> glyphsOf(const std::map<uint16_t, Value>& byGlyph) {
    std::vector<uint16_t> glyphs;
    for (const auto& entry : byGlyph) glyphs.push_back(entry.first);
    return glyphs;
}

// The layout that mark-to-base, mark-to-mark and mark-to-ligature share.
inline Bytes markAttachmentBytes(const std::vector<uint16_t>& markCoverage, const std::vector<uint16_t>& targetCoverage,
                                 uint16_t classCount, const Bytes& markArray, const Bytes& targetArray) {
    return OffsetBytes()
        .u16(1)
        .offset(coverageBytes(markCoverage))
        .offset(coverageBytes(targetCoverage))
        .u16(classCount)
        .offset(markArray)
        .offset(targetArray)
        .bytes();
}

inline Bytes baseArrayBytes(const std::map<uint16_t, ClassAnchorBytes>& bases) {
    OffsetBytes bytes;
    bytes.u16(static_cast<uint32_t>(bases.size()));
    for (const auto& entry : bases) appendClassAnchors(bytes, entry.second);
    return bytes.bytes();
}

// Per ligature glyph, its components in order.
using LigatureAnchorBytes = std::map<uint16_t, std::vector<ClassAnchorBytes>>;

inline Bytes ligatureArrayBytes(const LigatureAnchorBytes& ligatures) {
    OffsetBytes bytes;
    bytes.u16(static_cast<uint32_t>(ligatures.size()));
    for (const auto& entry : ligatures) {
        OffsetBytes attach;
        attach.u16(static_cast<uint32_t>(entry.second.size()));
        for (const ClassAnchorBytes& component : entry.second) appendClassAnchors(attach, component);
        bytes.offset(attach.bytes());
    }
    return bytes.bytes();
}

// Mark-to-base (and mark-to-mark) format 1.
inline Bytes markBaseBytes(const std::map<uint16_t, MarkBytes>& marks,
                           const std::map<uint16_t, ClassAnchorBytes>& bases, uint16_t classCount) {
    return markAttachmentBytes(glyphsOf(marks), glyphsOf(bases), classCount, markArrayBytes(marks),
                               baseArrayBytes(bases));
}

inline Bytes markLigatureBytes(const std::map<uint16_t, MarkBytes>& marks, const LigatureAnchorBytes& ligatures,
                               uint16_t classCount) {
    return markAttachmentBytes(glyphsOf(marks), glyphsOf(ligatures), classCount, markArrayBytes(marks),
                               ligatureArrayBytes(ligatures));
}

// A glyph's entry and exit anchors for cursive attachment; an absent one is
// written as offset 0.
struct EntryExitBytes {
    std::optional<Point> entry;
    std::optional<Point> exit;
};

// Cursive attachment format 1.
inline Bytes cursiveBytes(const std::map<uint16_t, EntryExitBytes>& glyphs) {
    OffsetBytes bytes;
    bytes.u16(1).offset(coverageBytes(glyphsOf(glyphs))).u16(static_cast<uint32_t>(glyphs.size()));
    for (const auto& entry : glyphs) appendClassAnchors(bytes, {entry.second.entry, entry.second.exit});
    return bytes.bytes();
}

// Value records of format 0x0005: x placement and x advance.
struct Adjustment {
    int16_t xPlacement;
    int16_t xAdvance;
};

inline Bytes& appendAdjustment(Bytes& bytes, Adjustment adjustment) {
    return bytes.i16(adjustment.xPlacement).i16(adjustment.xAdvance);
}

struct PairBytes {
    uint16_t secondGlyph;
    Adjustment first;
    std::optional<Adjustment> second = std::nullopt;
};

// Pair positioning format 1 with value formats 0x0005 and, when any pair
// has a second adjustment, 0x0005 for the second glyph too (else 0).
inline Bytes pairFormat1Bytes(const std::map<uint16_t, std::vector<PairBytes>>& pairSets) {
    bool withSecond = false;
    for (const auto& entry : pairSets)
        for (const PairBytes& pair : entry.second) withSecond = withSecond || pair.second.has_value();
    OffsetBytes bytes;
    bytes.u16(1).offset(coverageBytes(glyphsOf(pairSets))).u16(0x0005).u16(withSecond ? 0x0005 : 0);
    bytes.u16(static_cast<uint32_t>(pairSets.size()));
    for (const auto& entry : pairSets) {
        Bytes pairSet = Bytes().u16(static_cast<uint32_t>(entry.second.size()));
        for (const PairBytes& pair : entry.second) {
            appendAdjustment(pairSet.u16(pair.secondGlyph), pair.first);
            if (withSecond) appendAdjustment(pairSet, pair.second.value_or(Adjustment{0, 0}));
        }
        bytes.offset(pairSet);
    }
    return bytes.bytes();
}

// Where an element ends up: its glyph, its advance and its offset.
struct Placed {
    uint16_t glyph;
    uint16_t advance;
    int16_t x;
    int16_t y;

    friend bool operator==(const Placed& a, const Placed& b) {
        return a.glyph == b.glyph && a.advance == b.advance && a.x == b.x && a.y == b.y;
    }
    friend std::ostream& operator<<(std::ostream& stream, const Placed& placed) {
        return stream << "{glyph " << placed.glyph << ", advance " << placed.advance << ", offset " << placed.x << ","
                      << placed.y << "}";
    }
};

inline std::vector<Placed> placed(const OpenType::GlyphString& string) {
    std::vector<Placed> result;
    for (const OpenType::GlyphElementPtr& element : string.elements()) {
        OpenType::Coordinates offset = element->offset();
        result.push_back({element->glyphId(), element->advance(), offset.x, offset.y});
    }
    return result;
}

// The advance of glyph g in minimalFont.
inline uint16_t advanceOf(uint16_t glyph) { return glyph == 0 ? 500 : static_cast<uint16_t>(500 + glyph); }

// A minimal font with the given layout tables, read and ready for shaping.
// Glyph g comes from code point 0x40 + g and has advance advanceOf(g).
class LayoutFont {
public:
    explicit LayoutFont(const Bytes& gpos, const Bytes& gdef = Bytes(), const Bytes& gsub = Bytes(),
                        OpenType::LayoutMode layoutMode = OpenType::LayoutMode::classic)
        : font(layoutMode) {
        FontBuilder builder = minimalFont(40);
        for (const auto& [tag, bytes] : {std::pair("GPOS", gpos), std::pair("GDEF", gdef), std::pair("GSUB", gsub)})
            if (bytes.size() != 0) builder.table(tag, bytes);
        font.read(builder.write().c_str());
    }

    void fill(OpenType::GlyphString& string, const std::vector<uint16_t>& glyphs) {
        std::vector<uint32_t> codePoints;
        for (uint16_t glyph : glyphs) codePoints.push_back(0x40u + glyph);
        string.fill(codePoints);
    }

    // Runs the GPOS lookups of feature 'test' for script 'latn', language
    // 'DFLT'.
    void position(OpenType::GlyphString& string) {
        FixedSelector declining(-1);
        font.gpos(true)->applyLookups(string, OpenType::Tag("latn"), OpenType::Tag("DFLT"), {OpenType::Tag("test")},
                                      declining);
    }

    std::vector<Placed> positioned(const std::vector<uint16_t>& glyphs) {
        OpenType::GlyphString string(&font);
        fill(string, glyphs);
        position(string);
        return placed(string);
    }

    // The text of an error raised while 'GPOS' was read, with rest after
    // the table's context line: further context lines, ": " and messages.
    std::string readingText(const std::string& rest) const {
        return "Font \"" + text(font.fileName()) + "\", extracting 'GPOS' table" + rest;
    }

    RecordingFont font;
};

// A GPOS of one feature 'test' with the given lookups, in order.
inline Bytes gposBytes(const std::vector<LookupBytes>& lookups) {
    std::vector<uint16_t> indices;
    for (uint16_t i = 0; i < lookups.size(); ++i) indices.push_back(i);
    return layoutTableBytes({{"test", indices}}, lookups);
}

}  // namespace testing_support

#endif
