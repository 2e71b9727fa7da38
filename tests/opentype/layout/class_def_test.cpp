/*
 * Checks that both class definition formats answer alike: a glyph the table does not name has
 * class 0, and the class count is the highest class plus one. Hand-built bytes go through the
 * reader and are then queried glyph by glyph, while malformed or short tables have to throw during
 * the read itself. The encoder test runs the other way, from a class map to bytes and back through
 * the reader.
 */
#include "opentype/layout/class_def.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "support/bytes.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::readClassDef;
using testing_support::Bytes;
using testing_support::thrownMessage;

TEST(ClassDef, Format1MapsGlyphsFromItsStart) {
    auto classDef = readClassDef(Bytes().u16(1).u16(10).u16(3).u16(1).u16(2).u16(3).pointer());
    struct Case {
        OpenType::GlyphId glyph;
        uint16_t classValue;
    } cases[] = {{0, 0}, {9, 0}, {10, 1}, {11, 2}, {12, 3}, {13, 0}, {0xFFFF, 0}};
    for (const Case& c : cases) EXPECT_EQ(classDef->classOf(c.glyph), c.classValue) << "glyph " << c.glyph;
    EXPECT_EQ(classDef->classCount(), 4u);
}

TEST(ClassDef, Format1NearTheTopOfTheGlyphRangeDoesNotWrap) {
    // The three classes belong to 0xFFFE, 0xFFFF and 0x10000. The last is no 16-bit glyph; if the
    // sum wrapped, glyph 0 would take class 3.
    auto classDef = readClassDef(Bytes().u16(1).u16(0xFFFE).u16(3).u16(1).u16(2).u16(3).pointer());
    EXPECT_EQ(classDef->classOf(0xFFFF), 2);
    EXPECT_EQ(classDef->classOf(0), 0);
    EXPECT_EQ(classDef->classOf(1), 0);
}

TEST(ClassDef, Format2SearchesItsRanges) {
    Bytes bytes = Bytes().u16(2).u16(4);
    bytes.u16(3).u16(3).u16(7).u16(10).u16(20).u16(1).u16(21).u16(25).u16(2).u16(40).u16(40).u16(4);
    auto classDef = readClassDef(bytes.pointer());
    struct Case {
        OpenType::GlyphId glyph;
        uint16_t classValue;
    } cases[] = {{2, 0}, {3, 7}, {4, 0}, {10, 1}, {15, 1}, {20, 1}, {21, 2}, {25, 2}, {26, 0}, {40, 4}, {41, 0}};
    for (const Case& c : cases) EXPECT_EQ(classDef->classOf(c.glyph), c.classValue) << "glyph " << c.glyph;
    // The highest class, 7, belongs to the first range, so the count has to come from a maximum
    // over the ranges and not from the last one, whose class is 4.
    EXPECT_EQ(classDef->classCount(), 8u);
}

TEST(ClassDef, EmptyTablesGiveClassZeroAndACountOfOne) {
    for (const Bytes& bytes : {Bytes().u16(1).u16(5).u16(0), Bytes().u16(2).u16(0)}) {
        auto classDef = readClassDef(bytes.pointer());
        EXPECT_EQ(classDef->classOf(5), 0);
        EXPECT_EQ(classDef->classCount(), 1u);
    }
}

TEST(ClassDef, TheHighestClassValueDoesNotWrapTheCount) {
    auto classDef = readClassDef(Bytes().u16(2).u16(1).u16(5).u16(5).u16(0xFFFF).pointer());
    // 0xFFFF + 1 does not fit in 16 bits, so a 16-bit count would come out as 0.
    EXPECT_EQ(classDef->classCount(), 0x10000u);
}

TEST(ClassDef, DecodingErrors) {
    // Ranges have to ascend without sharing a glyph: 10 to 20 and then 20 to 25 share glyph 20,
    // and a range that goes back to 5 gets the same message. The format 0 table holds nothing but
    // its format word, so the format is judged before more is read.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"overlap", Bytes().u16(2).u16(2).u16(10).u16(20).u16(1).u16(20).u16(25).u16(2),
         "Class definition ranges overlap"},
        {"descending ranges", Bytes().u16(2).u16(2).u16(10).u16(20).u16(1).u16(5).u16(6).u16(2),
         "Class definition ranges overlap"},
        {"reversed range", Bytes().u16(2).u16(1).u16(30).u16(29).u16(1), "Class definition range structure error"},
        {"format 3", Bytes().u16(3).u16(0), "Unknown class definition table format 3"},
        {"format 0", Bytes().u16(0), "Unknown class definition table format 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrownMessage([&] { readClassDef(c.bytes.pointer()); }), c.message) << c.name;
    }
}

TEST(ClassDef, TruncatedTablesFailOnTheBoundsCheck) {
    // The first table promises three classes and holds two, the second promises two ranges and
    // ends inside the first, and the last is too short even for the format word.
    for (const Bytes& bytes :
         {Bytes().u16(1).u16(10).u16(3).u16(1).u16(2), Bytes().u16(2).u16(2).u16(1).u16(2).u16(1), Bytes().u8(0)}) {
        EXPECT_THROW(readClassDef(bytes.pointer()), OpenType::Exception);
    }
}

}  // namespace

namespace {

// The encoder takes the smaller format, format 2 on a tie, and what it writes
// reads back as the classes it was given.
TEST(ClassDef, EncodedInTheSmallerFormat) {
    // Format 1 takes 6 bytes plus 2 for each glyph from the first to the last; format 2 takes 4
    // plus 6 for each range. The alternating classes cost 12 against 22, the long range 14 against
    // 10, the gap 12 against 16, and the tie 10 against 10.
    struct Case {
        const char* name;
        OpenType::GlyphClasses classes;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"alternating classes", {{4, 1}, {5, 2}, {6, 1}}, Bytes().u16(1).u16(4).u16(3).u16(1).u16(2).u16(1).data()},
        {"one long range", {{4, 1}, {5, 1}, {6, 1}, {7, 1}}, Bytes().u16(2).u16(1).u16(4).u16(7).u16(1).data()},
        {"a gap", {{4, 1}, {6, 2}}, Bytes().u16(1).u16(4).u16(3).u16(1).u16(0).u16(2).data()},
        {"a tie", {{4, 1}, {5, 1}}, Bytes().u16(2).u16(1).u16(4).u16(5).u16(1).data()},
        {"none", {}, Bytes().u16(2).u16(0).data()},
    };
    for (const Case& c : cases) {
        OpenType::BlockPtr encoded = OpenType::encodeClassDef(c.classes);
        EXPECT_EQ(testing_support::blockBytes(encoded), c.bytes) << c.name;
        // In the gap case glyph 5 is written with class 0, so the map read back must leave out
        // class 0 glyphs to equal the one given.
        EXPECT_EQ(readClassDef(OpenType::DataPointer(encoded))->glyphClasses(), c.classes) << c.name;
    }
}

}  // namespace
