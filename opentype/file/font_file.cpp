#include "opentype/file/font_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "opentype/core/limits.h"
#include "util/mapped_file.h"

namespace OpenType {

// ---------------------------------------------------------------- tables

FontFile::~FontFile() = default;

void FontFile::extractAllTables(Progress*) {}

void FontFile::warn(const util::shared_string& message) { warn(util::make_counted<Exception>(message)); }

void FontFile::warn(const util::counted_ptr<Exception>& warning) {
    if (warningRecord_ != nullptr) warningRecord_->push_back(warning);
    this->warning(warning);
}

bool FontFile::readsSfntVersion(uint32_t version) const { return version == trueTypeVersion; }

std::vector<TablePtr>::iterator FontFile::position(const Tag& tag) {
    return std::lower_bound(tables_.begin(), tables_.end(), tag,
                            [](const TablePtr& table, const Tag& wanted) { return table->tag() < wanted; });
}

namespace {

[[noreturn]] void noSuchTable(const Tag& tag) { throw Exception("No '" + tag.text() + "' table was found"); }

Exception alreadyPresent(const Tag& tag) { return Exception("There is already a '" + tag.text() + "' table"); }

}  // namespace

TablePtr FontFile::find(const Tag& tag, bool required) {
    FontErrorContext context(*this);
    auto at = position(tag);
    if (at != tables_.end() && (*at)->tag() == tag) return *at;
    if (required) noSuchTable(tag);
    return TablePtr();
}

bool FontFile::add(const TablePtr& table, bool errorIfPresent) {
    FontErrorContext context(*this);
    Tag tag = table->tag();
    auto at = position(tag);
    if (at != tables_.end() && (*at)->tag() == tag) {
        if (errorIfPresent) throw alreadyPresent(tag);
        return false;
    }
    tables_.insert(at, table);
    return true;
}

bool FontFile::replace(const TablePtr& table, bool required) {
    FontErrorContext context(*this);
    Tag tag = table->tag();
    auto at = position(tag);
    if (at != tables_.end() && (*at)->tag() == tag) {
        *at = table;
        return true;
    }
    if (required) noSuchTable(tag);
    tables_.insert(at, table);
    return false;
}

bool FontFile::remove(const Tag& tag, bool required) {
    FontErrorContext context(*this);
    auto at = position(tag);
    if (at != tables_.end() && (*at)->tag() == tag) {
        tables_.erase(at);
        return true;
    }
    if (required) noSuchTable(tag);
    return false;
}

// ---------------------------------------------------------------- reading

namespace {

struct DirectoryEntry {
    Tag tag;
    uint32_t offset;
    uint32_t length;
};

// The stream reports failures as exceptions, which the block reads expect.
void openForReading(std::ifstream& stream, util::shared_string fileName) {
    stream.exceptions(std::ios::failbit | std::ios::badbit);
    try {
        stream.open(fileName.c_str(), std::ios::binary);
    } catch (const std::ios_base::failure&) {
        throw Exception("Error opening file");
    }
}

void seek(std::ifstream& stream, std::streamoff offset, std::ios::seekdir from) {
    try {
        stream.seekg(offset, from);
    } catch (const std::ios_base::failure&) {
        throw Exception("Error reading file");
    }
}

uint64_t fileSize(std::ifstream& stream) {
    seek(stream, 0, std::ios::end);
    auto size = static_cast<uint64_t>(stream.tellg());
    seek(stream, 0, std::ios::beg);
    return size;
}

// A font file's bytes mapped into memory, which its tables view where they
// lie; a table changed in place changes the process's copy alone.
class MappedFileBlock : public MemoryBlock {
public:
    explicit MappedFileBlock(std::unique_ptr<util::MappedFile> file)
        : MemoryBlock(file->data(), static_cast<uint32_t>(file->size()), HeldByDerived{}), file_(std::move(file)) {}

private:
    std::unique_ptr<util::MappedFile> file_;
};

// Null when the file cannot be mapped: not a regular file, empty, or beyond
// what a block can hold.
BlockPtr mapFile(const util::shared_string& fileName) {
    auto file = std::make_unique<util::MappedFile>(std::string(fileName.begin(), fileName.end()), UINT32_MAX,
                                                   util::MappedFile::Reading::inParts);
    if (file->outcome() != util::MappedFile::Outcome::mapped || file->size() == 0) return BlockPtr();
    return util::make_counted<MappedFileBlock>(std::move(file));
}

// The blocks of a font file: views of its mapped bytes, or, for a file that
// cannot be mapped, blocks read from a stream. Either way a block beyond the
// end of the file is "Error reading file".
class FileBytes {
public:
    explicit FileBytes(const util::shared_string& fileName) : mapped_(mapFile(fileName)) {
        if (mapped_) {
            size_ = mapped_->length();
        } else {
            openForReading(stream_, fileName);
            size_ = fileSize(stream_);
        }
    }

    uint64_t size() const { return size_; }

    BlockPtr block(uint64_t offset, uint32_t length, ProgressTask* progress) {
        if (!mapped_) {
            seek(stream_, static_cast<std::streamoff>(offset), std::ios::beg);
            return util::make_counted<MemoryBlock>(stream_, length, progress);
        }
        if (length != 0 && offset + length > size_) throw Exception("Error reading file");
        auto block = length == 0 ? util::make_counted<MemoryBlock>()
                                 : util::make_counted<MemoryBlock>(mapped_, static_cast<uint32_t>(offset), length);
        if (progress != nullptr) progress->advance(length);
        return block;
    }

private:
    BlockPtr mapped_;
    std::ifstream stream_;
    uint64_t size_ = 0;
};

std::vector<DirectoryEntry> readDirectory(FontFile& font, DataPointer directory, uint16_t numTables) {
    std::vector<DirectoryEntry> entries;
    entries.reserve(numTables);
    Tag previous;
    for (uint16_t i = 0; i < numTables; ++i) {
        Tag tag = directory.readTag();
        if (!(previous < tag)) font.warn("Tag " + tag.text() + " not in alphabetical order");
        directory.advance(4);
        uint32_t offset = directory.readUInt32();
        uint32_t length = directory.readUInt32();
        entries.push_back({tag, offset, length});
        previous = tag;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.offset < b.offset; });
    return entries;
}

}  // namespace

void FontFile::read(const util::shared_string& fileName, Progress* progress) {
    fileName_ = fileName;
    FontErrorContext fontContext(*this);
    ErrorContext context("reading from file");

    FileBytes file(fileName);
    uint64_t size = file.size();
    util::counted_ptr<ProgressTask> task;
    if (progress != nullptr) {
        task = util::make_counted<ProgressTask>(1.0, static_cast<double>(size));
        progress->addTask(task);
    }

    DataPointer header(file.block(0, 12, task.get()));
    uint32_t version = header.readUInt32();
    if (!readsSfntVersion(version)) throw Exception("Unknown sfnt version: " + util::shared_string(version, 16));
    sfntVersion_ = version;
    uint16_t numTables = header.readUInt16();

    // Checking sizes against the file before reading keeps a damaged count or
    // length from allocating more than the file holds.
    uint64_t end = 12 + 16 * uint64_t(numTables);
    if (end > size) throw Exception("Error reading file");
    BlockPtr directory = file.block(12, 16u * numTables, task.get());

    // The tables join the tag-ordered list all at once: added one by one in
    // offset order, each could shift every table before it.
    std::vector<TablePtr> tables = tables_;
    std::set<Tag> tags;
    for (const TablePtr& table : tables) tags.insert(table->tag());
    // Before the first table the messages name four zero characters: no
    // bytes of the font, so they are not escaped.
    util::shared_string previous("\0\0\0\0", 4);
    for (const DirectoryEntry& entry : readDirectory(*this, DataPointer(directory), numTables)) {
        if (entry.offset < end)
            throw Exception("OpenType tables '" + previous + "' and '" + entry.tag.text() + "' overlap");
        if (entry.offset > ((end + 3) & ~uint64_t(3)))
            warn("Gap between OpenType tables '" + previous + "' and '" + entry.tag.text() + "'");
        if (entry.length != 0 && uint64_t(entry.offset) + entry.length > size) throw Exception("Error reading file");
        BlockPtr bytes = file.block(entry.offset, entry.length, task.get());
        if (!tags.insert(entry.tag).second) throw alreadyPresent(entry.tag);
        tables.push_back(util::make_counted<RawTable>(this, entry.tag, bytes));
        end = uint64_t(entry.offset) + entry.length;
        previous = entry.tag.text();
    }
    std::sort(tables.begin(), tables.end(), [](const TablePtr& a, const TablePtr& b) { return a->tag() < b->tag(); });
    tables_ = std::move(tables);
}

// ---------------------------------------------------------------- writing

namespace {

// The table order recommended for fonts with TrueType outlines.
int writeRank(const Tag& tag) {
    static const Tag order[] = {"head", "hhea", "maxp", "OS/2", "hmtx", "LTSH", "VDMX", "hdmx", "cmap", "fpgm",
                                "prep", "cvt ", "loca", "glyf", "kern", "name", "post", "gasp", "PCLT", "DSIG"};
    for (int rank = 0; rank < static_cast<int>(std::size(order)); ++rank)
        if (order[rank] == tag) return rank;
    return 100;
}

uint32_t roundUp4(uint32_t value) { return (value + 3) & ~3u; }

struct WriteEntry {
    Tag tag;
    BlockPtr block;
    uint32_t directoryPosition;
    uint32_t checksum;
};

constexpr uint32_t adjustmentOffset = 8;

// 'head' holds the checkSumAdjustment, which its own checksum counts as zero.
// A 'head' too short to hold it gets no adjustment rather than a longer block.
bool holdsAdjustment(const Tag& tag, const BlockPtr& block) {
    return tag == Tag("head") && block->length() >= adjustmentOffset + 4;
}

// A copy, so that writing never changes the bytes a table hands out.
BlockPtr withAdjustment(const BlockPtr& head, uint32_t adjustment) {
    auto copy = util::make_counted<MemoryBlock>(head->data(), head->length());
    DataWriter(DataPointer(copy, adjustmentOffset)).writeUInt32(adjustment);
    return copy;
}

// The mode the target would have kept had it been truncated in place.
mode_t newFileMode(const std::string& target) {
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0) return existing.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The path a chain of symbolic links ends at, so that the file a link names is
// replaced and the link stays. The end need not exist yet.
std::string followLinks(std::string path) {
    for (unsigned links = 0; links < limits::maxLinksFollowed; ++links) {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        char link[PATH_MAX];
        ssize_t length = ::readlink(path.c_str(), link, sizeof link);
        if (length < 0 || static_cast<size_t>(length) == sizeof link) break;
        std::string destination(link, static_cast<size_t>(length));
        size_t slash = path.rfind('/');
        path =
            destination[0] == '/' || slash == std::string::npos ? destination : path.substr(0, slash + 1) + destination;
    }
    throw Exception("Could not open file");
}

// Devices, FIFOs and sockets cannot be replaced by a file without taking them
// from whoever else uses them: the font is written into them.
bool isSpecialFile(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

// A fixed short name, so that any target name the system accepts leaves room
// for it.
std::string temporaryBeside(const std::string& target) {
    size_t slash = target.rfind('/');
    return target.substr(0, slash == std::string::npos ? 0 : slash + 1) + ".quilvane-XXXXXX";
}

// A file size limit raises SIGXFSZ, whose default action ends the process
// with the temporary file left behind; ignored, the write fails instead.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &previous_);
    }
    ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &previous_, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction previous_;
};

// Writes every byte of the pieces, none of them empty, in as few calls as
// the system takes; false on a failure, such as a full disk.
bool writeAll(int descriptor, std::vector<iovec>& pieces) {
    size_t next = 0;
    while (next < pieces.size()) {
        auto count = static_cast<int>(std::min<size_t>(pieces.size() - next, IOV_MAX));
        ssize_t written = ::writev(descriptor, pieces.data() + next, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        // Past the pieces written whole, then into the one written in part.
        auto left = static_cast<size_t>(written);
        while (next < pieces.size() && left >= pieces[next].iov_len) left -= pieces[next++].iov_len;
        if (next < pieces.size()) {
            pieces[next].iov_base = static_cast<char*>(pieces[next].iov_base) + left;
            pieces[next].iov_len -= left;
        }
    }
    return true;
}

// A file written next to its target and moved over it once complete and
// closed, so a failure never leaves a partial file where the output (which
// may be the input) was. A special file is written straight into instead.
class AtomicOutput {
public:
    explicit AtomicOutput(const util::shared_string& target) : target_(target.begin(), target.end()) {
        if (target_.empty()) throw Exception("Could not open file");
        target_ = followLinks(target_);
        if (isSpecialFile(target_)) {
            descriptor_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (descriptor_ < 0) throw Exception("Could not open file");
            return;
        }
        temporary_ = temporaryBeside(target_);
        descriptor_ = ::mkstemp(temporary_.data());
        if (descriptor_ < 0) throw Exception("Could not open file");
        ::fchmod(descriptor_, newFileMode(target_));
    }
    ~AtomicOutput() {
        if (descriptor_ >= 0) ::close(descriptor_);
        if (!committed_ && !temporary_.empty()) std::remove(temporary_.c_str());
    }
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    // The pieces, none of them empty, one after the other.
    void write(std::vector<iovec>& pieces) {
        if (!writeAll(descriptor_, pieces)) throw Exception("Could not write file");
    }

    // A close that fails (a full disk) means bytes were lost.
    void commit() {
        int closed = ::close(std::exchange(descriptor_, -1));
        if (closed != 0 || (!temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0))
            throw Exception("Could not write file");
        committed_ = true;
    }

private:
    FileSizeSignalIgnored fileSizeSignalIgnored_;
    std::string target_;
    // Empty when the target is written straight into.
    std::string temporary_;
    int descriptor_ = -1;
    bool committed_ = false;
};

// The offset table: searchRange is 16 times the largest power of two not
// above numTables, entrySelector that power's exponent.
BlockPtr offsetTable(uint32_t sfntVersion, uint16_t numTables) {
    auto block = util::make_counted<MemoryBlock>();
    DataWriter header(block);
    header.writeUInt32(sfntVersion);
    header.writeUInt16(numTables);
    uint32_t power = 1, doublings = 0;
    while (power <= numTables) {
        power *= 2;
        ++doublings;
    }
    uint16_t searchRange = static_cast<uint16_t>(power / 2 * 16);
    header.writeUInt16(searchRange);
    header.writeUInt16(static_cast<uint16_t>(doublings - 1));
    header.writeUInt16(static_cast<uint16_t>(numTables * 16 - searchRange));
    return block;
}

// The block's bytes, then the zeros that pad it to 4 bytes; the bytes are
// only read.
void appendPadded(std::vector<iovec>& pieces, const MemoryBlock& block) {
    static const char zeros[3] = {};
    if (block.length() != 0) pieces.push_back({const_cast<uint8_t*>(block.data()), block.length()});
    if (uint32_t padding = roundUp4(block.length()) - block.length())
        pieces.push_back({const_cast<char*>(zeros), padding});
}

bool beforeInWriteOrder(const WriteEntry& a, const WriteEntry& b) {
    int rankA = writeRank(a.tag), rankB = writeRank(b.tag);
    return rankA != rankB ? rankA < rankB : a.tag < b.tag;
}

// Fills the directory records with the offsets of the data laid out in the
// order of the entries; returns the entry that takes the adjustment, if any.
WriteEntry* fillDirectory(const BlockPtr& header, std::vector<WriteEntry>& entries) {
    uint32_t offset = 12 + 16 * static_cast<uint32_t>(entries.size());
    WriteEntry* head = nullptr;
    for (WriteEntry& entry : entries) {
        DataWriter record(DataPointer(header, entry.directoryPosition));
        record.writeTag(entry.tag);
        record.writeUInt32(entry.checksum);
        record.writeUInt32(offset);
        record.writeUInt32(entry.block->length());
        offset += roundUp4(entry.block->length());
        if (holdsAdjustment(entry.tag, entry.block)) head = &entry;
    }
    return head;
}

}  // namespace

void FontFile::write(const util::shared_string& fileName) { writeTables(fileName, tables_); }

void FontFile::writeTables(const util::shared_string& fileName, const std::vector<TablePtr>& tables) {
    FontErrorContext fontContext(*this);
    ErrorContext context("writing tables to file \"" + fileName + "\"");
    AtomicOutput output(fileName);

    std::vector<WriteEntry> entries;
    entries.reserve(tables.size());
    uint32_t sum = 0;
    for (size_t i = 0; i < tables.size(); ++i) {
        Tag tag = tables[i]->tag();
        BlockPtr block = tables[i]->serialise();
        if (holdsAdjustment(tag, block)) block = withAdjustment(block, 0);
        uint32_t checksum = block->checksum();
        sum += checksum;
        entries.push_back({tag, block, static_cast<uint32_t>(12 + 16 * i), checksum});
    }
    std::stable_sort(entries.begin(), entries.end(), beforeInWriteOrder);

    BlockPtr header = offsetTable(sfntVersion_, static_cast<uint16_t>(entries.size()));
    if (WriteEntry* head = fillDirectory(header, entries)) {
        sum += header->checksum();
        head->block = withAdjustment(head->block, 0xB1B0AFBA - sum);
    }

    std::vector<iovec> pieces;
    pieces.reserve(2 * entries.size() + 1);
    appendPadded(pieces, *header);
    for (const WriteEntry& entry : entries) appendPadded(pieces, *entry.block);
    output.write(pieces);
    output.commit();
}

}  // namespace OpenType
