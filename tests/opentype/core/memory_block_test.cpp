/*
 * Exercises a growable byte block and the reading and writing cursors that work on it. The cursors
 * share the block and each keeps its own offset, so the tests check both the bytes and where a
 * cursor stands after success or failure. Further tests cover the checksum over big-endian words,
 * views that share another block's bytes until they grow, growth without loss of content, and
 * filling a block from a stream while a progress task is advanced.
 */
#include "opentype/core/memory_block.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "opentype/core/exception.h"
#include "opentype/file/font_file.h"
#include "support/bytes.h"
#include "support/recording_progress.h"
#include "support/table_fixtures.h"

namespace {

using OpenType::DataPointer;
using OpenType::DataWriter;
using OpenType::MemoryBlock;
using testing_support::blockBytes;
using testing_support::Bytes;

std::string text(const util::shared_string& string) { return std::string(string.begin(), string.end()); }

// One value of every width and kind, as stored in a font.
const Bytes everyKind = Bytes()
                            .u8(0xFE)
                            .u8(0x80)
                            .u16(0xBEEF)
                            .i16(-2)
                            .u32(0xDEADBEEF)
                            .i32(-70000)
                            .u64(0x0123456789ABCDEFull)
                            .u64(0xFFFFFFFEFFFFFFFEull)
                            .tag("cvt ")
                            .text("abc");

TEST(DataPointer, ReadsBigEndianValuesOfEveryWidth) {
    DataPointer pointer = everyKind.pointer();
    EXPECT_EQ(pointer.readUInt8(), 0xFE);
    EXPECT_EQ(pointer.readInt8(), -128);
    EXPECT_EQ(pointer.readUInt16(), 0xBEEF);
    EXPECT_EQ(pointer.readInt16(), -2);
    EXPECT_EQ(pointer.readUInt32(), 0xDEADBEEFu);
    EXPECT_EQ(pointer.readInt32(), -70000);
    EXPECT_EQ(pointer.readUInt64(), 0x0123456789ABCDEFull);
    // Both halves of the stored value are 0xFFFFFFFE. The upper one counts as -2 * 2^32 and the
    // lower one as unsigned 4294967294, which together give -4294967298; sign-extending the lower
    // half would give another value.
    EXPECT_EQ(pointer.readInt64(), -4294967298ll);
    EXPECT_EQ(pointer.readTag(), OpenType::Tag("cvt "));
    EXPECT_EQ(text(pointer.readString(3)), "abc");
    EXPECT_TRUE(pointer.atEnd());
}

TEST(DataWriter, WritesTheBytesThePointerReads) {
    auto block = util::make_counted<MemoryBlock>();
    DataWriter writer(block);
    writer.writeUInt8(0xFE);
    writer.writeInt8(-128);
    writer.writeUInt16(0xBEEF);
    writer.writeInt16(-2);
    writer.writeUInt32(0xDEADBEEF);
    writer.writeInt32(-70000);
    writer.writeUInt64(0x0123456789ABCDEFull);
    writer.writeInt64(-4294967298ll);
    writer.writeTag(OpenType::Tag("cvt "));
    writer.writeString("abc");
    // An empty string must add no bytes: the expected data ends with "abc", so a terminator or a
    // length would show up in the comparison below.
    writer.writeString(util::shared_string());
    EXPECT_EQ(blockBytes(block), everyKind.data());
    EXPECT_EQ(writer.offset(), block->length());
}

struct BoundsCase {
    const char* name;
    uint32_t offset;
    std::function<void(DataPointer&)> read;
    std::string error;  // empty when the read fits
};

TEST(DataPointer, ChecksEveryReadAgainstTheBlockLength) {
    // The block is 10 bytes long in each case. A 2-byte read at 9 would end at 11 and fails, while
    // a read of zero bytes at 10 is allowed. At 0xFFFFFFFE a 4-byte read would end at 2 in 32-bit
    // arithmetic and seem to fit, so the check must not rely on a wrapped sum.
    const BoundsCase cases[] = {
        {"2 bytes at 9 of 10", 9, [](DataPointer& p) { p.readUInt16(); },
         "Bounds checking error while reading 2 bytes from position 9"},
        {"1 byte at 9 of 10", 9, [](DataPointer& p) { p.readUInt8(); }, ""},
        {"1 byte at the end", 10, [](DataPointer& p) { p.readInt8(); },
         "Bounds checking error while reading 1 byte from position 10"},
        {"64-bit checked as one read", 4, [](DataPointer& p) { p.readUInt64(); },
         "Bounds checking error while reading 8 bytes from position 4"},
        {"tag", 7, [](DataPointer& p) { p.readTag(); }, "Bounds checking error while reading 4 bytes from position 7"},
        {"string", 8, [](DataPointer& p) { p.readString(3); },
         "Bounds checking error while reading 3 bytes from position 8"},
        {"block", 0, [](DataPointer& p) { p.readBlock(11); },
         "Bounds checking error while reading 11 bytes from position 0"},
        {"offset that wraps around", 0xFFFFFFFE, [](DataPointer& p) { p.readUInt32(); },
         "Bounds checking error while reading 4 bytes from position 4294967294"},
        {"empty string at the end", 10, [](DataPointer& p) { EXPECT_TRUE(p.readString(0).empty()); }, ""},
        {"empty block at the end", 10, [](DataPointer& p) { EXPECT_EQ(p.readBlock(0)->length(), 0u); }, ""},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Placing a cursor outside the block is no error in itself; the check comes with the read.
        DataPointer pointer(Bytes().zeros(10).block(), c.offset);
        EXPECT_EQ(testing_support::thrownMessage([&] { c.read(pointer); }), c.error);
        if (!c.error.empty()) {
            EXPECT_EQ(pointer.offset(), c.offset) << "a failed read must not advance";
        }
    }
}

TEST(DataPointer, ReadBlockCopiesTheBytes) {
    // The cursor starts at offset 1, so two bytes from there are 2 and 3, and it ends at offset 3.
    DataPointer pointer = Bytes({1, 2, 3, 4}).pointer() + 1;
    OpenType::BlockPtr copy = pointer.readBlock(2);
    DataWriter(pointer.block()).writeUInt8(9);
    EXPECT_EQ(blockBytes(copy), std::vector<uint8_t>({2, 3}));
    EXPECT_EQ(pointer.offset(), 3u);
}

TEST(MemoryBlock, ChecksumCountsTheLengthAsPaddedWithZeros) {
    auto block = Bytes({1, 2, 3, 4, 5, 0xFF, 0xFF, 0xFF}).block();
    block->resize(5);  // the three stale bytes stay in the buffer
    // The fifth byte is the top byte of the second word, 0x05000000. The stale 0xFF bytes behind
    // it must count as zeros, although they are still in the buffer, and the length must stay 5
    // afterwards.
    EXPECT_EQ(block->checksum(), 0x01020304u + 0x05000000u);
    EXPECT_EQ(block->length(), 5u);
    EXPECT_EQ(Bytes({1, 2, 3, 4, 5, 0, 0, 0}).block()->checksum(), block->checksum());
}

// Every length around a step of eight bytes, with words whose sum carries
// far past 32 bits, against the words summed one by one.
TEST(MemoryBlock, ChecksumIsTheWrappedSumOfTheBigEndianWords) {
    // Going up to 41 meets each remainder modulo 8 several times, with up to five full steps
    // before the tail.
    for (uint32_t length = 0; length <= 41; ++length) {
        std::vector<uint8_t> bytes(length);
        for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i % 3 == 0 ? 0xFF : 0xF0 + i);
        uint32_t expected = 0;
        // Byte i goes to shift 24, 16, 8 or 0 of its word, and absent tail bytes add nothing, just
        // as zero padding would. For length 5 the words are 0xFFF1F2FF and 0xF4000000, whose sum
        // wraps to 0xF3F1F2FF.
        for (uint32_t i = 0; i < length; ++i) expected += uint32_t(bytes[i]) << (24 - 8 * (i % 4));
        MemoryBlock block(bytes.data(), length);
        EXPECT_EQ(block.checksum(), expected) << length;
    }
}

// Bytes in a buffer of exactly their length, as a mapped file's are: a read
// past them is caught by the address sanitizer.
struct HeldBytes {
    std::vector<uint8_t> bytes;
};
// The vector sits in a base listed before MemoryBlock because bases are constructed in that order
// and destroyed in reverse. As a member it would be constructed only after MemoryBlock had already
// been given its address.
class ExactBlock : private HeldBytes, public MemoryBlock {
public:
    // The parameter has a name of its own so that bytes in the second initialiser means the
    // inherited vector, already filled, and not the argument that was moved from.
    explicit ExactBlock(std::vector<uint8_t> exact)
        : HeldBytes{std::move(exact)},
          MemoryBlock(bytes.data(), static_cast<uint32_t>(bytes.size()), HeldByDerived{}) {}
};

TEST(MemoryBlock, AViewSharesTheBytesItViewsUntilItGrows) {
    OpenType::BlockPtr whole = util::make_counted<ExactBlock>(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9});
    auto view = util::make_counted<MemoryBlock>(whole, 4, 5);
    EXPECT_EQ(view->data(), whole->data() + 4);
    EXPECT_EQ(blockBytes(view), std::vector<uint8_t>({5, 6, 7, 8, 9}));
    // Reads no byte past the view, which ends the buffer.
    EXPECT_EQ(view->checksum(), 0x05060708u + 0x09000000u);

    // The cursor stands at the view's end, so this write has to grow it. From then on the view
    // needs storage of its own, and the viewed block must keep its nine bytes.
    DataWriter(DataPointer(view, 5)).writeUInt8(10);
    EXPECT_EQ(blockBytes(view), std::vector<uint8_t>({5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(blockBytes(whole), std::vector<uint8_t>({1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // The view keeps the viewed block alive.
    auto last = util::make_counted<MemoryBlock>(whole, 8, 1);
    whole.reset();
    EXPECT_EQ(blockBytes(last), std::vector<uint8_t>({9}));
}

TEST(MemoryBlock, GrowingKeepsTheContent) {
    MemoryBlock sized(9);
    EXPECT_EQ(sized.length(), 9u);
    EXPECT_GE(sized.capacity(), 9u);

    // A byte at a time, so that the block grows many times.
    auto block = util::make_counted<MemoryBlock>();
    DataWriter writer(block);
    std::vector<uint8_t> expected;
    for (uint32_t i = 0; i < 3000; ++i) {
        // The term i / 256 shifts the pattern by one every 256 bytes; without it the bytes would
        // repeat with that period and a misplaced stretch could go unnoticed.
        expected.push_back(static_cast<uint8_t>(i * 7 + i / 256));
        writer.writeUInt8(expected.back());
        ASSERT_GE(block->capacity(), block->length()) << i;
    }
    EXPECT_EQ(blockBytes(block), expected);
    // One more than the capacity cannot be met by the present buffer, so this forces another
    // growth.
    block->reserve(block->capacity() + 1);
    EXPECT_EQ(blockBytes(block), expected);
    // Exactly the room asked for, not the next doubling.
    uint32_t exact = block->capacity() + 3;
    block->reserveExactly(exact);
    EXPECT_EQ(block->capacity(), exact);
    EXPECT_EQ(blockBytes(block), expected);
    // Only the first 3000 bytes are compared, since the test fixes no value for the added ones.
    block->resize(4000);
    EXPECT_EQ(std::vector<uint8_t>(block->data(), block->data() + expected.size()), expected);
}

TEST(DataWriter, AlignZeroFillsToTheNextMultiple) {
    auto block = Bytes({1, 2, 3, 4, 5, 6, 0xFF, 0xFF}).block();
    // The two 0xFF bytes stay in the buffer behind the new end, so the alignment has to write
    // zeros over them and not just raise the length.
    block->resize(6);
    DataWriter writer(DataPointer(block, 6));
    writer.align(4);
    EXPECT_EQ(writer.offset(), 8u);
    EXPECT_EQ(blockBytes(block), std::vector<uint8_t>({1, 2, 3, 4, 5, 6, 0, 0}));
    writer.align(4);
    EXPECT_EQ(writer.offset(), 8u);
    EXPECT_EQ(block->length(), 8u);
}

TEST(DataWriter, ZeroFillsTheBytesSkippedBeforeAWrite) {
    auto block = util::make_counted<MemoryBlock>();
    DataWriter writer(block);
    writer.advance(3);
    // The cursor is at 3 while the block is still empty, so the write must fill bytes 0 to 2 with
    // zeros first. Then advancing from 4 to 6 and aligning to 8 must clear bytes 4 to 7, not only
    // the last two.
    writer.writeUInt8(7);
    writer.advance(2);
    writer.align(4);
    EXPECT_EQ(blockBytes(block), std::vector<uint8_t>({0, 0, 0, 7, 0, 0, 0, 0}));
}

TEST(DataWriter, CursorsOnOneBlockSeeEachOthersWrites) {
    auto block = util::make_counted<MemoryBlock>();
    DataWriter first(block);
    DataPointer reader(block);
    first.writeUInt16(0x1234);
    DataWriter second(reader + 2);
    second.writeUInt16(0x5678);  // grows the block under both cursors
    // The reader was made while the block was empty. It sees all four bytes because a cursor
    // reaches them through the block and not through an address kept from before the growth.
    EXPECT_EQ(reader.readUInt32(), 0x12345678u);
    EXPECT_EQ(first.readUInt16(), 0x5678);
}

TEST(DataWriter, WritesABlockOntoItself) {
    auto block = Bytes({1, 2, 3, 4, 5, 6, 7}).block();
    DataWriter writer(DataPointer(block, 7));
    writer.writeBlock(block);  // must grow without losing the source bytes
    EXPECT_EQ(blockBytes(block), std::vector<uint8_t>({1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(MemoryBlock, ReadsFromAStreamAndAdvancesTheProgressTask) {
    testing_support::RecordingProgress progress;
    // The weight is 1 and the total 8, so reading 6 bytes must end at 6 / 8 = 0.75. The task is
    // added first because its reports go through the progress object.
    auto task = util::make_counted<OpenType::ProgressTask>(1.0, 8.0);
    progress.addTask(task);
    std::istringstream stream("abcdefgh");
    MemoryBlock block(stream, 6, task.get());
    EXPECT_EQ(std::string(block.data(), block.data() + 6), "abcdef");
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_DOUBLE_EQ(progress.reports.back(), 0.75);
}

TEST(MemoryBlock, AShortStreamIsAReadError) {
    for (bool throwing : {false, true}) {
        std::istringstream stream("abc");
        // A stream set up like this throws its own exception on a short read, while the other one
        // only sets its state. Both have to end in the same OpenType error.
        if (throwing) stream.exceptions(std::ios::failbit | std::ios::badbit);
        EXPECT_EQ(testing_support::thrownMessage([&] { MemoryBlock(stream, 4); }), "Error reading file");
    }
}

}  // namespace
