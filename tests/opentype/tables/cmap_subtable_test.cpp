/*
 * Checks how 'cmap' subtables are decoded from bytes, changed in memory and written back, along
 * with the list of code mappings behind them. Helpers build format 4 and format 12 bytes by hand,
 * and parseFormat4 reads written bytes back field by field, so the layout is checked apart from
 * the decoder. Several tests then decode the written block again and expect the mappings they
 * began with. Formats kept as plain bytes must return those bytes and refuse changes. The last
 * tests turn to CodeMappingList, where copies share entries until one of them is changed, so the
 * order of sets, copies and reads matters there.
 */
#include "opentype/tables/cmap_subtable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/data_files.h"
#include "support/recording_font.h"
#include "support/table_fixtures.h"

namespace OpenType {

// Found by the test framework through the argument's namespace.
void PrintTo(const CodeMapping& mapping, std::ostream* stream) {
    *stream << std::hex << "{" << mapping.code << "->" << std::dec << mapping.glyph << "}";
}

}  // namespace OpenType

namespace {

using OpenType::CmapSubtable;
using OpenType::CodeMapping;
using OpenType::CodeMappingList;
using OpenType::OpaqueCmapSubtable;
using OpenType::SegmentCoverageSubtable;
using OpenType::SegmentToDeltaSubtable;
using testing_support::blockBytes;
using testing_support::Bytes;
using testing_support::RecordingFont;
using testing_support::thrownMessage;

// Passed as the font where no warning is checked; the tests that read warnings pass a
// RecordingFont.
constexpr std::nullptr_t noFont = nullptr;

// One segment of format 4. The format stores these four values in four separate arrays, which
// format4Bytes writes and parseFormat4 gathers again.
struct Segment {
    uint16_t start;
    uint16_t end;
    uint16_t delta;
    uint16_t rangeOffset;

    friend bool operator==(const Segment& a, const Segment& b) {
        return a.start == b.start && a.end == b.end && a.delta == b.delta && a.rangeOffset == b.rangeOffset;
    }
};

std::ostream& operator<<(std::ostream& stream, const Segment& s) {
    return stream << std::hex << "{" << s.start << "-" << s.end << " delta " << s.delta << " range " << s.rangeOffset
                  << "}";
}

// Format 4 has to end with a segment for code 0xFFFF that gives glyph 0. The sum of code and delta
// is taken modulo 65536, so 0xFFFF + 1 is 0.
const Segment finalSegment{0xFFFF, 0xFFFF, 1, 0};

// A format 4 subtable; search fields are left 0 since the decoder skips them.
Bytes format4Bytes(const std::vector<Segment>& segments, const std::vector<uint16_t>& glyphArray = {},
                   uint16_t language = 0) {
    Bytes bytes;
    // Seven header fields and the padding word take 16 bytes, and a segment adds four 16-bit
    // values. Two segments without a glyph array give 16 + 16 = 32.
    uint32_t length = 16 + 8 * segments.size() + 2 * glyphArray.size();
    bytes.u16(4).u16(length).u16(language).u16(2 * segments.size()).u16(0).u16(0).u16(0);
    // The values go out array by array: the end codes, a padding word of 0, the start codes, the
    // deltas and the range offsets. The glyph array must follow directly, because a range offset
    // counts bytes from its own entry into that array.
    for (const Segment& s : segments) bytes.u16(s.end);
    bytes.u16(0);
    for (const Segment& s : segments) bytes.u16(s.start);
    for (const Segment& s : segments) bytes.u16(s.delta);
    for (const Segment& s : segments) bytes.u16(s.rangeOffset);
    for (uint16_t glyph : glyphArray) bytes.u16(glyph);
    return bytes;
}

struct Format4Layout {
    uint16_t length;
    uint16_t segCountX2, searchRange, entrySelector, rangeShift;
    std::vector<Segment> segments;
    std::vector<uint16_t> glyphArray;
};

// Reads the fields in the order of the format and checks the ones that have a fixed value as it
// goes. The length field must equal the size of the block, and whatever lies behind the range
// offsets is taken as the glyph array.
Format4Layout parseFormat4(const OpenType::BlockPtr& block) {
    OpenType::DataPointer data(block);
    Format4Layout layout{};
    EXPECT_EQ(data.readUInt16(), 4);
    layout.length = data.readUInt16();
    EXPECT_EQ(layout.length, block->length());
    data.readUInt16();
    layout.segCountX2 = data.readUInt16();
    layout.searchRange = data.readUInt16();
    layout.entrySelector = data.readUInt16();
    layout.rangeShift = data.readUInt16();
    // The field holds twice the number of segments, and the four arrays have one entry for each.
    uint16_t segCount = layout.segCountX2 / 2;
    layout.segments.resize(segCount);
    for (Segment& s : layout.segments) s.end = data.readUInt16();
    EXPECT_EQ(data.readUInt16(), 0);
    for (Segment& s : layout.segments) s.start = data.readUInt16();
    for (Segment& s : layout.segments) s.delta = data.readUInt16();
    for (Segment& s : layout.segments) s.rangeOffset = data.readUInt16();
    while (!data.atEnd()) layout.glyphArray.push_back(data.readUInt16());
    return layout;
}

std::vector<CodeMapping> entriesOf(const CmapSubtable& subtable) {
    // The list is kept in a variable so that begin and end come from the same list and it outlives
    // the copying.
    CodeMappingList list = subtable.mappings();
    return std::vector<CodeMapping>(list.begin(), list.end());
}

// Codes from first on, one per glyph.
std::vector<CodeMapping> consecutiveCodes(uint32_t first, const std::vector<uint16_t>& glyphs) {
    std::vector<CodeMapping> entries;
    for (uint16_t glyph : glyphs) entries.push_back({first++, glyph});
    return entries;
}

util::counted_ptr<SegmentToDeltaSubtable> format4With(const std::vector<CodeMapping>& entries) {
    auto subtable = util::make_counted<SegmentToDeltaSubtable>(noFont, 3, 1, 0);
    // Mappings are added in the order given, so a test can add codes out of order.
    for (const CodeMapping& entry : entries) subtable->addMapping(entry.code, entry.glyph);
    return subtable;
}

TEST(SegmentToDeltaSubtable, ThreeConsecutiveGlyphsBecomeOneDeltaSegment) {
    auto subtable = format4With({{0x41, 10}, {0x42, 11}, {0x43, 12}});
    Format4Layout layout = parseFormat4(subtable->data());
    // Two segments are stored as 4. The search range is twice the largest power of two not above
    // the segment count, here 2 * 2 = 4; the entry selector is the logarithm of that power, 1; the
    // range shift is the rest, 4 - 4 = 0.
    EXPECT_EQ(layout.segCountX2, 4);
    EXPECT_EQ(layout.searchRange, 4);
    EXPECT_EQ(layout.entrySelector, 1);
    EXPECT_EQ(layout.rangeShift, 0);
    // The delta is the glyph minus the code modulo 65536: 10 - 0x41 = -55, stored as 65481.
    EXPECT_EQ(layout.segments, (std::vector<Segment>{{0x41, 0x43, 65481, 0}, finalSegment}));
    EXPECT_TRUE(layout.glyphArray.empty());
    EXPECT_EQ(layout.length, 32);
}

TEST(SegmentToDeltaSubtable, OpeningShortRunStaysInTheArrayAndClosingLongRunGetsADelta) {
    // Glyphs 3 to 6 are a run of four at the start, and 9 breaks it, so these five codes share an
    // array segment. Glyphs 20 to 24 are a run of five at the end, which gets a delta segment of
    // its own.
    auto subtable = format4With(consecutiveCodes(0x20, {3, 4, 5, 6, 9, 20, 21, 22, 23, 24}));
    Format4Layout layout = parseFormat4(subtable->data());
    // The array segment's glyphs start 6 bytes on: past its own entry and the
    // two that follow it.
    EXPECT_EQ(layout.segments,
              (std::vector<Segment>{{0x20, 0x24, 0, 6}, {0x25, 0x29, uint16_t(20 - 0x25), 0}, finalSegment}));
    EXPECT_EQ(layout.glyphArray, (std::vector<uint16_t>{3, 4, 5, 6, 9}));
    EXPECT_EQ(layout.segCountX2, 6);
    // With three segments the largest power of two is 2, so the search range is 4 and the range
    // shift is 6 - 4 = 2.
    EXPECT_EQ(layout.searchRange, 4);
    EXPECT_EQ(layout.entrySelector, 1);
    EXPECT_EQ(layout.rangeShift, 2);
}

// The segments written for one code run: kind and extent.
struct SegmentingCase {
    const char* name;
    std::vector<uint16_t> glyphs;   // for the codes 0x100, 0x101, ...
    std::vector<Segment> segments;  // without the final one; rangeOffset 1 marks an array segment
};

TEST(SegmentToDeltaSubtable, SegmentsByTheRunsOfFourAndEight) {
    // The limits agree with the sizes. A segment costs 8 bytes and an array glyph 2. Splitting off
    // a run at either end adds one segment, so four glyphs break even and five gain. A run in the
    // middle adds two segments, so eight glyphs break even and nine gain. Glyphs 0xFFFF and 0 do
    // not count as a run, although a delta could wrap.
    const SegmentingCase cases[] = {
        {"opening run of 5 gets a delta", {10, 11, 12, 13, 14, 30, 40}, {{0x100, 0x104, 0, 0}, {0x105, 0x106, 0, 1}}},
        {"opening run of 4 stays", {10, 11, 12, 13, 30}, {{0x100, 0x104, 0, 1}}},
        {"inner run of 9 splits",
         {1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 50},
         {{0x100, 0x100, 0, 1}, {0x101, 0x109, 0, 0}, {0x10A, 0x10A, 0, 0}}},
        {"inner run of 8 stays", {1, 10, 11, 12, 13, 14, 15, 16, 17, 50}, {{0x100, 0x109, 0, 1}}},
        {"closing run of 4 stays", {1, 10, 11, 12, 13}, {{0x100, 0x104, 0, 1}}},
        {"one run is one delta", {7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {{0x100, 0x109, 0, 0}}},
        {"glyphs do not wrap", {0xFFFE, 0xFFFF, 0}, {{0x100, 0x102, 0, 1}}},
    };
    for (const SegmentingCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CodeMapping> entries = consecutiveCodes(0x100, c.glyphs);
        auto subtable = format4With(entries);
        OpenType::BlockPtr block = subtable->data();
        Format4Layout layout = parseFormat4(block);
        ASSERT_EQ(layout.segments.size(), c.segments.size() + 1);
        EXPECT_EQ(layout.segments.back(), finalSegment);
        for (size_t i = 0; i < c.segments.size(); ++i) {
            EXPECT_EQ(layout.segments[i].start, c.segments[i].start) << i;
            EXPECT_EQ(layout.segments[i].end, c.segments[i].end) << i;
            // Only the kind of segment is compared, as the cases hold 1 for an array segment and
            // leave the deltas 0. The glyphs themselves are checked by decoding the block again
            // below.
            EXPECT_EQ(layout.segments[i].rangeOffset != 0, c.segments[i].rangeOffset != 0) << i;
        }
        EXPECT_EQ(entriesOf(SegmentToDeltaSubtable(noFont, 3, 1, OpenType::DataPointer(block))), entries);
    }
}

TEST(SegmentToDeltaSubtable, GapsInTheCodesStartNewSegments) {
    // Codes 0x41 and 0x42 make one segment, and the three codes after them one each. 0xFFFE
    // touches the final segment but is not joined to it, so there are five in all.
    std::vector<CodeMapping> entries = {{0x41, 5}, {0x42, 6}, {0x50, 7}, {0x1000, 8}, {0xFFFE, 9}};
    auto subtable = format4With(entries);
    OpenType::BlockPtr block = subtable->data();
    Format4Layout layout = parseFormat4(block);
    EXPECT_EQ(layout.segments.size(), 5u);
    EXPECT_EQ(layout.segCountX2, 10);
    // Of five segments the largest power of two is 4, which gives 8, its logarithm 2, and 10 - 8 =
    // 2.
    EXPECT_EQ(layout.searchRange, 8);
    EXPECT_EQ(layout.entrySelector, 2);
    EXPECT_EQ(layout.rangeShift, 2);
    EXPECT_EQ(entriesOf(SegmentToDeltaSubtable(noFont, 3, 1, OpenType::DataPointer(block))), entries);
}

TEST(SegmentToDeltaSubtable, TheFinalSegmentMustMap0xFFFFToZero) {
    SegmentToDeltaSubtable delta1(noFont, 3, 1, format4Bytes({{0x41, 0x41, 1, 0}, finalSegment}).pointer());
    EXPECT_EQ(entriesOf(delta1), (std::vector<CodeMapping>{{0x41, 0x42}}));
    // The final segment gives 0xFFFF glyph 0, yet the code is not listed as a mapping.
    EXPECT_FALSE(delta1.hasMapping(0xFFFF));

    const char* message = "Last segment subtable segment should map 0xFFFF to 0";
    // Three ways to miss the rule: with delta 0 the code 0xFFFF keeps glyph 0xFFFF, with no
    // segments there is no last one, and the third table ends at 0x41.
    Bytes delta0 = format4Bytes({{0x41, 0x41, 1, 0}, {0xFFFF, 0xFFFF, 0, 0}});
    Bytes noSegments = format4Bytes({});
    Bytes lastEndsEarlier = format4Bytes({{0x41, 0x41, 1, 0}});
    for (const Bytes* bytes : {&delta0, &noSegments, &lastEndsEarlier})
        EXPECT_EQ(thrownMessage([&] { SegmentToDeltaSubtable(noFont, 3, 1, bytes->pointer()); }), message);
}

TEST(SegmentToDeltaSubtable, GlyphArrayEntriesOfZeroStayMapped) {
    // The array segment's glyphs start 4 bytes on, just after the final
    // segment's idRangeOffset; a glyph value of 0 stays 0 despite idDelta.
    Bytes bytes = format4Bytes({{0x30, 0x32, 2, 4}, finalSegment}, {7, 0, 9});
    SegmentToDeltaSubtable subtable(noFont, 3, 1, bytes.pointer());
    EXPECT_EQ(entriesOf(subtable), (std::vector<CodeMapping>{{0x30, 9}, {0x31, 0}, {0x32, 11}}));
    // A code mapped to glyph 0 differs from a code that is not mapped. Both give glyph 0 when
    // looked up, so hasMapping is what tells them apart.
    EXPECT_TRUE(subtable.hasMapping(0x31));
    EXPECT_EQ(subtable.glyphForCode(0x31), 0);
    EXPECT_FALSE(subtable.hasMapping(0x33));
}

TEST(SegmentToDeltaSubtable, ArraySegmentEndingAt0xFFFFWarns) {
    RecordingFont font;
    // One array segment covers the last two codes, and its offset of 2 reaches the array just past
    // its own entry. 0xFFFF gets glyph 0 from there, which meets the rule for the last segment, so
    // the table is read with a warning and 0xFFFF is left out.
    Bytes bytes = format4Bytes({{0xFFFE, 0xFFFF, 0, 2}}, {5, 0});
    SegmentToDeltaSubtable subtable(&font, 3, 1, bytes.pointer());
    EXPECT_EQ(entriesOf(subtable), (std::vector<CodeMapping>{{0xFFFE, 5}}));
    EXPECT_EQ(font.warnings,
              std::vector<std::string>{"Extracting segment to delta mapping table: Incorrect number of segments."});
}

TEST(CmapSubtableDecoding, ErrorsNameTheFormatBeingDecoded) {
    Bytes format4 = format4Bytes({{0x41, 0x41, 1, 0}});
    EXPECT_EQ(testing_support::readingError([&] { SegmentToDeltaSubtable(noFont, 3, 1, format4.pointer()); }),
              "Extracting segment to delta mapping table: Last segment subtable segment should map 0xFFFF to 0.");
    // The length is 16 + 2 * 12 = 40 bytes. The groups 0x20 to 0x30 and 0x30 to 0x31 share the
    // code 0x30.
    Bytes format12 = Bytes().u16(12).u16(0).u32(40).u32(0).u32(2).u32(0x20).u32(0x30).u32(3).u32(0x30).u32(0x31).u32(9);
    EXPECT_EQ(testing_support::readingError([&] { SegmentCoverageSubtable(noFont, 3, 10, format12.pointer()); }),
              "Extracting segment coverage mapping table: Overlapping cmap subtable format 12 groups.");
}

TEST(SegmentToDeltaSubtable, SegmentsOutOfOrderStillGiveEachCodeOnceInOrder) {
    // The first segment in file order that covers a code decides its glyph.
    Bytes bytes = format4Bytes({{0x50, 0x52, 10, 0}, {0x40, 0x51, 100, 0}, {0x51, 0x51, 200, 0}, finalSegment});
    SegmentToDeltaSubtable subtable(noFont, 3, 1, bytes.pointer());
    std::vector<CodeMapping> entries = entriesOf(subtable);
    // The codes run from 0x40 to 0x52, which is 19. The second segment supplies 0x40 to 0x4F,
    // while 0x50 and 0x51 were already taken by the first. The third segment covers only 0x51 and
    // so adds nothing.
    ASSERT_EQ(entries.size(), 0x13u);
    for (uint32_t code = 0x40; code < 0x50; ++code)
        EXPECT_EQ(entries[code - 0x40], (CodeMapping{code, static_cast<uint16_t>(code + 100)}));
    EXPECT_EQ(subtable.glyphForCode(0x50), 0x50 + 10);
    EXPECT_EQ(subtable.glyphForCode(0x51), 0x51 + 10);
    EXPECT_EQ(subtable.glyphForCode(0x52), 0x52 + 10);
}

// Segments in code order, touching, with empty ones between, or going back
// after the first ones: each code gets the glyph of the first segment in
// file order that covers it, as a plain map of codes says.
TEST(SegmentToDeltaSubtable, EveryOrderOfSegmentsGivesTheFirstCoveringSegmentsGlyph) {
    // The first order has an empty segment that starts above its end. In the second, 0x22 belongs
    // to both segments and must get 0x23 from the first, not 0x29. The third and fifth go back
    // over gaps: in the third, the segment 0x21 to 0x31 fills just 0x23 to 0x2F.
    const std::vector<std::vector<Segment>> orders = {
        {{0x20, 0x22, 1, 0}, {0x30, 0x20, 5, 0}, {0x41, 0x43, 2, 0}},
        {{0x20, 0x22, 1, 0}, {0x22, 0x24, 7, 0}},
        {{0x20, 0x22, 1, 0}, {0x30, 0x34, 2, 0}, {0x21, 0x31, 3, 0}, {0x40, 0x40, 4, 0}},
        {{0x60, 0x61, 1, 0}, {0x50, 0x51, 2, 0}, {0x40, 0x41, 3, 0}},
        {{0x20, 0x20, 1, 0}, {0x40, 0x40, 2, 0}, {0x30, 0x30, 3, 0}, {0x30, 0x40, 4, 0}},
    };
    for (const std::vector<Segment>& order : orders) {
        // emplace leaves a code that is already there alone, so walking the segments in file order
        // keeps the glyph of the first one covering it.
        std::map<uint32_t, uint16_t> firstCovering;
        for (const Segment& segment : order)
            for (uint32_t code = segment.start; code <= segment.end; ++code)
                firstCovering.emplace(code, static_cast<uint16_t>(code + segment.delta));
        std::vector<Segment> segments = order;
        // Added after the expected map is built, because the decoder requires this segment but
        // does not list its code.
        segments.push_back(finalSegment);
        SegmentToDeltaSubtable subtable(noFont, 3, 1, format4Bytes(segments).pointer());
        std::vector<CodeMapping> expected;
        for (auto [code, glyph] : firstCovering) expected.push_back({code, glyph});
        EXPECT_EQ(entriesOf(subtable), expected) << testing::PrintToString(order);
    }
}

TEST(SegmentToDeltaSubtable, RefusesToWriteWhatFormat4CannotHold) {
    // Adding such codes is accepted, and the refusal comes when the bytes are asked for. 0x1F600
    // does not fit into 16 bits, and 0xFFFF is taken by the final segment.
    auto supplementary = format4With({{0x41, 1}, {0x1F600, 2}});
    EXPECT_EQ(thrownMessage([&] { supplementary->data(); }),
              "Code 128512 cannot be written to a 'cmap' subtable of format 4");
    auto lastCode = format4With({{0xFFFF, 2}});
    EXPECT_EQ(thrownMessage([&] { lastCode->data(); }),
              "Code 65535 cannot be written to a 'cmap' subtable of format 4");

    // 33000 codes with alternating glyphs need one array of 66000 bytes.
    SegmentToDeltaSubtable large(noFont, 3, 1, 0);
    // Glyphs 1 and 5 in turn form no runs, so one array segment and the final segment hold
    // everything: 16 + 2 * 8 + 66000 = 66032 bytes, too many for the 16-bit length.
    for (uint32_t code = 0; code < 33000; ++code) large.addMapping(code, static_cast<uint16_t>(code % 2 == 0 ? 1 : 5));
    EXPECT_EQ(thrownMessage([&] { large.data(); }),
              "'cmap' subtable of format 4 would be 66032 bytes long, more than 65535");
}

TEST(CmapSubtableHeader, LanguageMustBeZeroOutsideMacintosh) {
    const char* message = "Language id must be 0 for non-Macintosh platforms";
    // The same bytes, with language 1, are refused for platform 3 and accepted for platform 1, the
    // Macintosh. Formats 12 and 6 follow the same rule, though format 6 is not decoded any
    // further.
    Bytes format4 = format4Bytes({finalSegment}, {}, 1);
    EXPECT_EQ(thrownMessage([&] { SegmentToDeltaSubtable(noFont, 3, 1, format4.pointer()); }), message);
    EXPECT_EQ(SegmentToDeltaSubtable(noFont, 1, 0, format4.pointer()).language(), 1u);

    Bytes format12 = Bytes().u16(12).u16(0).u32(16).u32(7).u32(0);
    EXPECT_EQ(thrownMessage([&] { SegmentCoverageSubtable(noFont, 0, 4, format12.pointer()); }), message);
    EXPECT_EQ(SegmentCoverageSubtable(noFont, 1, 0, format12.pointer()).language(), 7u);

    Bytes format6 = Bytes().u16(6).u16(10).u16(2).u16(0x20).u16(0);
    EXPECT_EQ(thrownMessage([&] { OpaqueCmapSubtable(noFont, 3, 1, format6.pointer()); }), message);
}

// Each group holds the first code, the last code and the glyph of the first code, 12 bytes after a
// header of 16. The groups are written as given, so a test can pass empty or overlapping ones.
Bytes format12Bytes(const std::vector<std::array<uint32_t, 3>>& groups, uint32_t language = 0) {
    Bytes bytes;
    bytes.u16(12).u16(0).u32(16 + 12 * groups.size()).u32(language).u32(groups.size());
    for (const auto& group : groups) bytes.u32(group[0]).u32(group[1]).u32(group[2]);
    return bytes;
}

TEST(SegmentCoverageSubtable, DecodesGroupsAndWritesMaximalGroups) {
    // The empty group (start above end) contributes nothing; the last two
    // groups continue each other and are written as one.
    Bytes bytes = format12Bytes({{0x20, 0x21, 3}, {0x30, 0x2F, 9}, {0x40, 0x41, 7}, {0x42, 0x42, 9}}, 0);
    SegmentCoverageSubtable subtable(noFont, 3, 10, bytes.pointer());
    EXPECT_EQ(entriesOf(subtable), (std::vector<CodeMapping>{{0x20, 3}, {0x21, 4}, {0x40, 7}, {0x41, 8}, {0x42, 9}}));
    // Code 0x42 with glyph 9 carries on from 0x40 with glyph 7, as 7 + 2 = 9. The four groups read
    // are therefore written as two.
    EXPECT_EQ(blockBytes(subtable.data()), format12Bytes({{0x20, 0x21, 3}, {0x40, 0x42, 7}}).data());
}

TEST(SegmentCoverageSubtable, FailsOnOverlapsGlyphsBeyond65535AndCodesBeyondUnicode) {
    Bytes overlapping = format12Bytes({{0x20, 0x30, 3}, {0x30, 0x31, 9}});
    EXPECT_EQ(thrownMessage([&] { SegmentCoverageSubtable(noFont, 3, 10, overlapping.pointer()); }),
              "Overlapping cmap subtable format 12 groups");
    // The third code would get 65534 + 2 = 65536, one more than a 16-bit glyph index can hold.
    Bytes tooHigh = format12Bytes({{0x10000, 0x10002, 65534}});
    EXPECT_EQ(thrownMessage([&] { SegmentCoverageSubtable(noFont, 3, 10, tooHigh.pointer()); }),
              "Glyph index 65536 too high");
    // Codes end with the last Unicode code point: beyond it a few groups
    // could claim billions of entries.
    Bytes lastCode = format12Bytes({{0x10FFFE, 0x10FFFF, 1}});
    EXPECT_EQ(entriesOf(SegmentCoverageSubtable(noFont, 3, 10, lastCode.pointer())),
              (std::vector<CodeMapping>{{0x10FFFE, 1}, {0x10FFFF, 2}}));
    for (uint32_t start : {0x10FFFFu, 0xFFFFFFFEu}) {
        Bytes beyond = format12Bytes({{start, start + 1, 1}});
        // The message names the first code of the group that lies beyond Unicode. For the group
        // from 0x10FFFF that is 0x110000, and for the one from 0xFFFFFFFE it is the start itself.
        // That group ends at 0xFFFFFFFF, so start + 1 does not overflow.
        EXPECT_EQ(thrownMessage([&] { SegmentCoverageSubtable(noFont, 3, 10, beyond.pointer()); }),
                  "Code " + std::to_string(std::max(start, 0x110000u)) + " too high");
    }
}

TEST(OpaqueCmapSubtable, KeepsItsBytesAndRefusesEveryChange) {
    // Format 6 over codes 0x20 and 0x21; the bytes after its length are not
    // part of it.
    Bytes format6 = Bytes().u16(6).u16(14).u16(0).u16(0x20).u16(2).u16(3).u16(4);
    // Seven 16-bit values make the stated length of 14 bytes. The extra word behind them must not
    // come back from data().
    OpaqueCmapSubtable subtable(noFont, 3, 1, Bytes(format6).u16(0xAAAA).pointer());
    EXPECT_EQ(blockBytes(subtable.data()), format6.data());
    EXPECT_FALSE(subtable.isMapped());
    EXPECT_EQ(subtable.format(), 6);
    // The bytes do give code 0x20 glyph 3, but the subtable does not interpret them. These two
    // queries answer as if nothing were mapped, while the calls listed below throw.
    EXPECT_FALSE(subtable.hasMapping(0x20));
    EXPECT_EQ(subtable.glyphForCode(0x20), 0);

    SegmentToDeltaSubtable mapped(noFont, 3, 1, 0);
    struct Refusal {
        std::function<void()> action;
        const char* message;
    };
    // Copying fails in both directions with different messages: into this subtable as a refused
    // addition, and out of it as an unknown source format.
    const Refusal refusals[] = {
        {[&] { subtable.codeForGlyph(3); }, "Cannot get mapping of unknown 'cmap' subtable"},
        {[&] { subtable.mappings(); }, "Cannot get mappings of unknown 'cmap' subtable"},
        {[&] { subtable.clear(); }, "Cannot clear unknown 'cmap' subtable"},
        {[&] { subtable.addMapping(0x41, 3); }, "Cannot add mapping for unknown 'cmap' subtable"},
        {[&] { subtable.copyFrom(mapped, true, true); }, "Cannot add mapping for unknown 'cmap' subtable"},
        {[&] { mapped.copyFrom(subtable, true, true); }, "Attempt to copy data from unknown 'cmap' subtable format"},
    };
    for (const Refusal& refusal : refusals) EXPECT_EQ(thrownMessage(refusal.action), refusal.message);
}

TEST(OpaqueCmapSubtable, Format14KeepsItsThirtyTwoBitLength) {
    // Format 14 has no language field; its 32-bit length follows the format.
    Bytes format14 = Bytes().u16(14).u32(21).u32(1).u8(0).u16(0xFE00).u32(0).u32(0);
    OpaqueCmapSubtable subtable(noFont, 0, 5, format14.pointer());
    EXPECT_EQ(blockBytes(subtable.data()), format14.data());
    EXPECT_EQ(subtable.language(), 0u);
}

TEST(MappedCmapSubtable, MergeKeepsOwnGlyphsAndStopsAboveTheHighestCode) {
    RecordingFont font;
    SegmentCoverageSubtable full(&font, 3, 10, 0);
    for (CodeMapping entry : std::vector<CodeMapping>{{0x41, 1}, {0x42, 2}, {0x43, 3}, {0x1F600, 4}, {0x1F601, 5}})
        full.addMapping(entry.code, entry.glyph);
    SegmentToDeltaSubtable bmp(&font, 3, 1, 0);
    bmp.addMapping(0x40, 9);
    bmp.addMapping(0x42, 7);

    // 0x42 keeps its own glyph 7 and gives the warning about code 66. The copy stops at 0x1F600,
    // which is 128512, so 0x1F601 gives no third warning.
    bmp.copyFrom(full, true, true);
    EXPECT_EQ(entriesOf(bmp), (std::vector<CodeMapping>{{0x40, 9}, {0x41, 1}, {0x42, 7}, {0x43, 3}}));
    ASSERT_EQ(font.warnings.size(), 2u);
    EXPECT_EQ(font.warnings[0], ": Different glyph indices for code 66.");
    EXPECT_EQ(font.warnings[1], ": Code 128512 out of bounds.");

    // The same font records both merges, so the first two warnings must go before the quiet merge
    // is checked. That merge ends with the same kind of result and reports nothing.
    font.warnings.clear();
    SegmentToDeltaSubtable quiet(&font, 3, 1, 0);
    quiet.addMapping(0x42, 7);
    quiet.copyFrom(full, false, false);
    EXPECT_EQ(entriesOf(quiet), (std::vector<CodeMapping>{{0x41, 1}, {0x42, 7}, {0x43, 3}}));
    EXPECT_TRUE(font.warnings.empty());
}

TEST(MappedCmapSubtable, LookupsAndReplacement) {
    auto subtable = format4With({{0x50, 4}, {0x41, 4}, {0x60, 6}});
    // Glyph 4 has two codes and the lowest is returned, although 0x50 was added first. A glyph
    // without a code gives 0. Once 0x41 is mapped to glyph 8, the lowest code left for glyph 4 is
    // 0x50.
    EXPECT_EQ(subtable->codeForGlyph(4), 0x41u);
    EXPECT_EQ(subtable->codeForGlyph(5), 0u);
    EXPECT_EQ(subtable->glyphForCode(0x42), 0);
    subtable->addMapping(0x41, 8);
    EXPECT_EQ(entriesOf(*subtable), (std::vector<CodeMapping>{{0x41, 8}, {0x50, 4}, {0x60, 6}}));
    EXPECT_EQ(subtable->codeForGlyph(4), 0x50u);
}

// Thousands of additions inside the list, some replacing, with lookups and
// copies between them, end as a plain map of codes says.
TEST(CodeMappingList, ManyAdditionsInsideTheListEndInCodeOrder) {
    CodeMappingList list;
    std::map<uint32_t, uint16_t> expected;
    std::vector<std::pair<CodeMappingList, std::vector<CodeMapping>>> handedOut;
    // Fills the even codes up to 3998 in rising order, so these additions go at the end of the
    // list.
    for (uint32_t code = 0; code < 4000; code += 2) {
        list.set(code, 1);
        expected[code] = 1;
    }
    for (uint32_t i = 0; i < 3000; ++i) {
        // 7919 and 8000 have no common factor, so the 3000 codes are all different and jump about
        // below 8000. Even codes below 4000 replace an entry, and the others are new. The largest
        // product is below 24 million and fits into 32 bits.
        uint32_t code = i * 7919 % 8000;
        auto glyph = static_cast<uint16_t>(i % 500);
        list.set(code, glyph);
        expected[code] = glyph;
        // Looking the code up right after setting it makes the list answer while additions are
        // still coming in.
        const CodeMapping* found = list.find(code);
        ASSERT_NE(found, nullptr) << code;
        EXPECT_EQ(found->glyph, glyph) << code;
        // Copies are taken at steps 0, 1000 and 2000, each stored with the contents expected at
        // that moment. They are compared at the end, after the later additions to the original.
        if (i % 1000 == 0) {
            std::vector<CodeMapping> now;
            for (auto [mapped, mappedGlyph] : expected) now.push_back({mapped, mappedGlyph});
            handedOut.emplace_back(list, now);
        }
    }
    std::vector<CodeMapping> entries(list.begin(), list.end());
    // The comparison below runs over the length of entries alone, so the sizes have to match
    // first.
    ASSERT_EQ(entries.size(), expected.size());
    EXPECT_TRUE(std::equal(entries.begin(), entries.end(), expected.begin(),
                           [](const CodeMapping& a, auto b) { return a.code == b.first && a.glyph == b.second; }));
    for (const auto& [copy, then] : handedOut) EXPECT_EQ(std::vector<CodeMapping>(copy.begin(), copy.end()), then);
    // Runs past 7999, the highest code that can occur, so that misses are checked between the
    // entries and behind them.
    for (uint32_t code = 0; code < 8100; ++code) EXPECT_EQ(list.find(code) != nullptr, expected.count(code) == 1);
}

// A copy taken while codes wait shares the entries with its original; each
// then settles its own waiting codes, the first to read into new entries,
// the last in place, down to the very first slot. Settled, neither sees what
// is set in the other.
TEST(CodeMappingList, CopiesSettleTheirWaitingCodesApart) {
    CodeMappingList original;
    // These five codes come in rising order. The codes 13 and 11 set next belong between them, so
    // they are still waiting when the copy is taken.
    for (uint32_t code = 10; code < 20; code += 2) original.set(code, 1);
    original.set(13, 2);
    original.set(11, 2);
    CodeMappingList copy = original;
    copy.set(5, 3);
    copy.set(17, 3);

    // The original is read first, while the copy still shares its entries, and the copy after it.
    // Swapping the two reads would swap which list settles in place. Code 5 sorts before all
    // others, so it needs the first slot.
    EXPECT_EQ(std::vector<CodeMapping>(original.begin(), original.end()),
              (std::vector<CodeMapping>{{10, 1}, {11, 2}, {12, 1}, {13, 2}, {14, 1}, {16, 1}, {18, 1}}));
    EXPECT_EQ(
        std::vector<CodeMapping>(copy.begin(), copy.end()),
        (std::vector<CodeMapping>{{5, 3}, {10, 1}, {11, 2}, {12, 1}, {13, 2}, {14, 1}, {16, 1}, {17, 3}, {18, 1}}));
    EXPECT_EQ(original.size(), 7u);

    // Both codes exist by now, so these calls replace glyphs in settled lists. The 4 at code 10
    // must not show in the copy, nor the 4 at code 12 in the original.
    original.set(10, 4);
    copy.set(12, 4);
    EXPECT_EQ(std::vector<CodeMapping>(original.begin(), original.end()),
              (std::vector<CodeMapping>{{10, 4}, {11, 2}, {12, 1}, {13, 2}, {14, 1}, {16, 1}, {18, 1}}));
    EXPECT_EQ(
        std::vector<CodeMapping>(copy.begin(), copy.end()),
        (std::vector<CodeMapping>{{5, 3}, {10, 1}, {11, 2}, {12, 4}, {13, 2}, {14, 1}, {16, 1}, {17, 3}, {18, 1}}));
}

TEST(CodeMappingList, ListHandedOutNeverChanges) {
    auto subtable = format4With({{0x41, 1}, {0x42, 2}});
    // Holds the two mappings of this moment. An addition, a replacement, a clear and a merge
    // follow on the subtable, and none of them may reach this list.
    CodeMappingList before = subtable->mappings();
    subtable->addMapping(0x43, 3);
    subtable->addMapping(0x41, 9);
    CodeMappingList afterAdding = subtable->mappings();
    subtable->clear();
    SegmentCoverageSubtable other(noFont, 3, 10, 0);
    other.addMapping(0x20, 5);
    // The subtable was cleared just before, so it ends with the one mapping of the other and none
    // of its own.
    subtable->copyFrom(other, false, false);

    EXPECT_EQ(std::vector<CodeMapping>(before.begin(), before.end()), (std::vector<CodeMapping>{{0x41, 1}, {0x42, 2}}));
    EXPECT_EQ(std::vector<CodeMapping>(afterAdding.begin(), afterAdding.end()),
              (std::vector<CodeMapping>{{0x41, 9}, {0x42, 2}, {0x43, 3}}));
    EXPECT_EQ(entriesOf(*subtable), (std::vector<CodeMapping>{{0x20, 5}}));
}

}  // namespace
