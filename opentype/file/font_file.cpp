#include "opentype/file/font_file.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "opentype/file/file_output.h"
#include "util/mapped_file.h"

namespace OpenType {

// ---------------------------------------------------------------- tables

FontFile::~FontFile() = default;

void FontFile::extractAllTables(Progress*) {}

void FontFile::warn(const util::shared_string& message) { warn(util::make_counted<Exception>(message)); }

void FontFile::warn(const util::counted_ptr<Exception>& warning) {
    if (warningRecord_ != nullptr) warningRecord_->addWarning(warning);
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

void FontFile::write(const util::shared_string& fileName) { writeTables(fileName, tables_); }

void FontFile::writeTables(const util::shared_string& fileName, const std::vector<TablePtr>& tables) {
    FontErrorContext fontContext(*this);
    ErrorContext context("writing tables to file \"" + fileName + "\"");
    // Opened before the tables are serialised, so that a file that cannot be
    // written is reported first.
    AtomicOutput output(fileName);
    std::vector<TableBytes> bytes;
    bytes.reserve(tables.size());
    for (const TablePtr& table : tables) bytes.push_back({table->tag(), table->serialise()});
    writeFontFile(output, sfntVersion_, bytes);
}

}  // namespace OpenType
