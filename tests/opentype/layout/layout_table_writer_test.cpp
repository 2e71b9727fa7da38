#include "opentype/layout/layout_table_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "opentype/core/exception.h"
#include "support/font_builder.h"
#include "support/gsub_fixtures.h"
#include "support/layout_table_bytes.h"
#include "support/layout_tables.h"
#include "support/table_dump.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::LayoutAdditions;
using OpenType::LookupKinds;
using OpenType::Tag;
using testing_support::Bytes;
using testing_support::LookupBytes;
using testing_support::SequenceRuleBytes;

const LookupKinds gsubKinds{5, 6, 7};
const LookupKinds gposKinds{7, 8, 9};

using testing_support::fontToolsAvailable;

std::string dumped(const std::string& tag, const OpenType::BlockPtr& table, uint32_t glyphCount = 40) {
    return testing_support::fontToolsDump(tag, table, glyphCount);
}

// An empty single substitution or adjustment lookup at index.
LayoutAdditions lookupAt(uint16_t index) {
    LayoutAdditions additions;
    additions.lookup = LayoutAdditions::Lookup{index, 1, 0, {}, 0};
    return additions;
}

LookupBytes substitution(uint16_t from, uint16_t to) {
    return {1, 0, {testing_support::singleFormat2Bytes({{from, to}})}};
}

const std::vector<testing_support::LookupRecordBytes> twoRecords = {{0, 0}, {1, 1}};

struct ContextCase {
    const char* name;
    uint16_t type;
    Bytes subtable;
};

// Every format of both context lookup types, plain and behind an extension:
// the record naming lookup 1 follows it to 2 when a lookup goes in at 1, the
// one naming lookup 0 stays.
TEST(LayoutTableWriter, ContextRecordsFollowTheirLookups) {
    if (!fontToolsAvailable()) GTEST_SKIP() << "fontTools is not installed";
    SequenceRuleBytes rule{{1, 2}, twoRecords};
    Bytes classes = testing_support::classDefFormat2({{1, 1, 1}, {2, 2, 2}});
    Bytes context3 = testing_support::contextFormat3Bytes({{1}, {2}}, twoRecords);
    std::vector<ContextCase> cases = {
        {"context format 1", 5, testing_support::glyphContextBytes(false, {{1, {rule}}})},
        {"chaining format 1", 6, testing_support::glyphContextBytes(true, {{1, {rule}}})},
        {"context format 2", 5, testing_support::classContextBytes(false, {1}, {classes}, {{}, {rule}})},
        {"chaining format 2", 6,
         testing_support::classContextBytes(true, {1}, {classes, classes, classes}, {{}, {rule}})},
        {"context format 3", 5, context3},
        {"chaining format 3", 6, testing_support::chainingContextFormat3Bytes({{3}}, {{1}, {2}}, {{4}}, twoRecords)},
        {"extension", 7, testing_support::extensionBytes(5, context3)},
    };
    for (const ContextCase& c : cases) {
        Bytes table = testing_support::layoutTableBytes(
            {{"test", {0, 1, 2}}}, {substitution(1, 5), substitution(2, 6), {c.type, 0, {c.subtable}}});
        std::string written = dumped("GSUB", OpenType::writeLayoutTable(table.block(), lookupAt(1), gsubKinds));
        EXPECT_EQ(written,
                  "langsys latn DFLT 65535 0\nfeature 0 test 0 2 3\nlookup 0 1 1\nlookup 1 1 0\nlookup 2 1 1\n"
                  "lookup 3 " +
                      std::to_string(c.type) + " 1\nrecords 3 0:0 1:2\n")
            << c.name;
    }
}

// A positioning table names its context types otherwise.
TEST(LayoutTableWriter, PositioningContextRecordsFollowTheirLookups) {
    if (!fontToolsAvailable()) GTEST_SKIP() << "fontTools is not installed";
    Bytes context = testing_support::chainingContextFormat3Bytes({}, {{1}, {2}}, {}, twoRecords);
    Bytes table = testing_support::layoutTableBytes(
        {{"kern", {1}}}, {{1, 0, {}}, {9, 0, {testing_support::extensionBytes(8, context)}}});
    EXPECT_EQ(dumped("GPOS", OpenType::writeLayoutTable(table.block(), lookupAt(0), gposKinds)),
              "langsys latn DFLT 65535 0\nfeature 0 kern 2\nlookup 0 1 0\nlookup 1 1 0\nlookup 2 9 1\n"
              "records 2 0:1 1:2\n");
}

// One lookup table listed twice, its one subtable listed twice: the records
// they share move once, and the lookup list still names one lookup table.
TEST(LayoutTableWriter, SharedRecordsMoveOnce) {
    if (!fontToolsAvailable()) GTEST_SKIP() << "fontTools is not installed";
    Bytes subtable = testing_support::contextFormat3Bytes({{1}}, {{0, 1}});
    Bytes table = testing_support::sharedOffsetsTable(2, 5, 2, subtable);
    OpenType::BlockPtr written = OpenType::writeLayoutTable(table.block(), lookupAt(0), gsubKinds);
    EXPECT_EQ(dumped("GSUB", written),
              "langsys latn DFLT 65535 0\nfeature 0 test 1 2\nlookup 0 1 0\nlookup 1 5 2\nrecords 1 0:2\n"
              "records 1 0:2\nlookup 2 5 2\nrecords 2 0:2\nrecords 2 0:2\n");
    OpenType::DataPointer header(written);
    OpenType::DataPointer lookupList(written, (header + 8).readUInt16());
    EXPECT_EQ((lookupList + 4).readUInt16(), (lookupList + 6).readUInt16());
}

uint32_t coverageOf(const OpenType::BlockPtr& table, uint16_t lookup) {
    OpenType::DataPointer start(table);
    uint32_t list = (start + 8).readUInt16();
    uint32_t lookupTable = list + (start + list + 2 + 2u * lookup).readUInt16();
    uint32_t subtable = lookupTable + (start + lookupTable + 6).readUInt16();
    return subtable + (start + subtable + 2).readUInt16();
}

// Two lookups whose subtables share one coverage table: written, they still do.
TEST(LayoutTableWriter, ASharedCoverageStaysShared) {
    Bytes coverage = testing_support::coverageBytes({1, 2});
    // Both subtables are format 1 single substitutions; the coverage follows them.
    Bytes lists = testing_support::layoutTableBytes({{"test", {0, 1}}}, {});
    uint32_t lookupList = uint32_t(lists.data()[8]) << 8 | lists.data()[9];
    Bytes table;
    for (uint32_t i = 0; i < lookupList; ++i) table.u8(lists.data()[i]);
    // Lookup list (6), two lookup tables (8 each), two subtables (6 each).
    table.u16(2).u16(6).u16(14);
    table.u16(1).u16(0).u16(1).u16(8 + 8).u16(1).u16(0).u16(1).u16(8 + 6);
    table.u16(1).u16(12).i16(1).u16(1).u16(6).i16(2).append(coverage);
    OpenType::BlockPtr written = OpenType::writeLayoutTable(table.block(), lookupAt(0), gsubKinds);
    EXPECT_EQ(coverageOf(table.block(), 0), coverageOf(table.block(), 1));
    EXPECT_EQ(coverageOf(written, 1), coverageOf(written, 2));
    if (fontToolsAvailable()) {
        EXPECT_EQ(dumped("GSUB", written),
                  "langsys latn DFLT 65535 0\nfeature 0 test 1 2\nlookup 0 1 0\nlookup 1 1 1\nlookup 2 1 1\n");
    }
}

// Feature variations: condition sets kept, the feature index of a
// substitution and the lookups of its feature renumbered, the lookups added
// to a feature's tag given to its substitute as well.
TEST(LayoutTableWriter, FeatureVariationsFollowTheAdditions) {
    if (!fontToolsAvailable()) GTEST_SKIP() << "fontTools is not installed";
    Bytes conditions = Bytes().u16(1).u32(6).u16(1).u16(0).i16(0x2000).i16(0x4000);
    Bytes substitutes = Bytes().u32(0x00010000).u16(1).u16(0).u32(12).u16(0).u16(1).u16(1);
    Bytes variations = Bytes().u16(1).u16(0).u32(1).u32(16).u32(16 + uint32_t(conditions.size()));
    variations.append(conditions).append(substitutes);
    Bytes table = testing_support::layoutTableBytes({{"latn", testing_support::LangSysBytes{{0}}, {}}}, {{"liga", {0}}},
                                                    {substitution(1, 2), substitution(3, 4)}, 0x00010001, variations);
    LayoutAdditions additions = lookupAt(0);
    additions.features = {{Tag("ccmp"), {0}, true}, {Tag("liga"), {0}, false}};
    EXPECT_EQ(dumped("GSUB", OpenType::writeLayoutTable(table.block(), additions, gsubKinds)),
              "langsys latn DFLT 65535 0 1\nfeature 0 ccmp 0\nfeature 1 liga 0 1\nlookup 0 1 0\nlookup 1 1 1\n"
              "lookup 2 1 1\nvariation 0 1 0 2\n");
}

// Language systems that lack a feature share one new record, placed by its
// tag; those that have it, also as their required feature, get none.
TEST(LayoutTableWriter, MissingFeaturesAreAddedInTagOrder) {
    if (!fontToolsAvailable()) GTEST_SKIP() << "fontTools is not installed";
    testing_support::LangSysBytes without{{0, 2}};
    testing_support::LangSysBytes with{{0, 1}};
    testing_support::LangSysBytes required{{2}, 1};
    Bytes table = testing_support::layoutTableBytes(
        {{"cyrl", without, {}}, {"latn", with, {{"TRK ", required}, {"NLD ", without}}}},
        {{"abvs", {0}}, {"ccmp", {0}}, {"liga", {0}}}, {substitution(1, 2)});
    LayoutAdditions additions = lookupAt(0);
    additions.features = {{Tag("ccmp"), {0}, true}, {Tag("rvrn"), {0}, false}, {Tag("blwf"), {0}, true}};
    EXPECT_EQ(dumped("GSUB", OpenType::writeLayoutTable(table.block(), additions, gsubKinds)),
              "langsys cyrl DFLT 65535 0 1 3 4\nlangsys latn DFLT 65535 0 1 2\nlangsys latn TRK  2 1 4\n"
              "langsys latn NLD  65535 0 1 3 4\nfeature 0 abvs 1\nfeature 1 blwf 0\nfeature 2 ccmp 0 1\n"
              "feature 3 ccmp 0\nfeature 4 liga 1\nlookup 0 1 0\nlookup 1 1 1\n");
}

// A single substitution (format 2) of `count` glyphs from 1 on: 10 + 4 ×
// count bytes.
Bytes largeSubstitution(uint16_t count) {
    std::map<uint16_t, uint16_t> substitutes;
    for (uint16_t glyph = 1; glyph <= count; ++glyph) substitutes[glyph] = 1;
    return testing_support::singleFormat2Bytes(substitutes);
}

// A new lookup whose subtable is too large to stand before the lookups as
// read goes behind an extension subtable, after them.
TEST(LayoutTableWriter, ALargeNewLookupGoesBehindAnExtension) {
    if (!fontToolsAvailable()) GTEST_SKIP() << "fontTools is not installed";
    Bytes table = testing_support::layoutTableBytes({{"test", {0}}}, {substitution(1, 2)});
    LayoutAdditions additions = lookupAt(0);
    additions.lookup->subtables = {largeSubstitution(17000).block()};
    OpenType::BlockPtr written = OpenType::writeLayoutTable(table.block(), additions, gsubKinds);
    EXPECT_GT(written->length(), 68000u);
    EXPECT_EQ(dumped("GSUB", written, 17001),
              "langsys latn DFLT 65535 0\nfeature 0 test 1\nlookup 0 7 1\nlookup 1 1 1\n");
}

// Lookup 1 lies 65,532 bytes after the lookup list, as tight as a compiler
// packs it; eight bytes more in front put it out of reach, and its subtable
// is then reached through an extension subtable.
TEST(LayoutTableWriter, ALookupOutOfReachMovesBehindAnExtension) {
    if (!fontToolsAvailable()) GTEST_SKIP() << "fontTools is not installed";
    Bytes large = largeSubstitution(16377);
    ASSERT_EQ(large.size(), 65518u);
    Bytes table = testing_support::layoutTableBytes({{"test", {0, 1}}}, {{1, 0, {large}}, substitution(1, 2)});
    OpenType::BlockPtr written = OpenType::writeLayoutTable(table.block(), lookupAt(0), gsubKinds);
    EXPECT_EQ(dumped("GSUB", written, 16378),
              "langsys latn DFLT 65535 0\nfeature 0 test 1 2\nlookup 0 1 0\nlookup 1 1 1\nlookup 2 7 1\n");
}

// 2,000 rule sets that overlap, each of 4,096 rules: a walk of every rule
// set would read sixteen million offsets and records from a table of 44 KB:
// the walk stops at its budget.
TEST(LayoutTableWriter, OverlappingRuleSetsStopTheWalk) {
    const uint32_t sets = 2000;
    Bytes subtable = Bytes().u16(1).u16(6 + 2 * sets).u16(sets);
    for (uint32_t i = 0; i < sets; ++i) subtable.u16(6 + 2 * sets + 6 + 2 * i);
    subtable.append(testing_support::coverageBytes({1}));
    for (uint32_t i = 0; i < 20000; ++i) subtable.u16(4096);
    Bytes table = testing_support::layoutTableBytes({{"test", {0}}}, {{5, 0, {subtable}}});
    EXPECT_EQ(
        testing_support::thrownMessage([&] { OpenType::writeLayoutTable(table.block(), lookupAt(0), gsubKinds); }),
        "Context rules overlap beyond the table's size");
}

}  // namespace
