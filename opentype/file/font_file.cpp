#include "opentype/file/font_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <list>

namespace OpenType {

// ---------------------------------------------------------------- progress

double ProgressTask::share() const noexcept {
    if (total_ == 0) return 0;
    if (done_ >= total_) return weight_;
    return weight_ * done_ / total_;
}

void ProgressTask::setTotal(double total) {
    total_ = total;
    if (active_) notify();
}

void ProgressTask::setDone(double done) {
    done_ = done;
    notify();
}

void ProgressTask::advance(double amount) {
    done_ += amount;
    notify();
}

void ProgressTask::notify() {
    if (owner_ != nullptr) owner_->taskNotified(this);
}

Progress::~Progress() = default;

void Progress::addTask(const util::counted_ptr<ProgressTask>& task) {
    task->owner_ = this;
    if (tasks_.empty()) {
        task->setActive(true);
        current_ = task.get();
    }
    tasks_.push_back(task);
    total_ += task->weight();
    totalChanged(total_);
}

void Progress::taskNotified(ProgressTask* task) {
    if (current_ != task) {
        if (current_ != nullptr) current_->setActive(false);
        task->setActive(true);
        current_ = task;
    }
    double finished = 0;
    for (const auto& each : tasks_) {
        if (each.get() == task) break;
        finished += each->weight();
    }
    progressed(finished + task->share());
}

// ---------------------------------------------------------------- tables

FontFile::~FontFile() = default;

void FontFile::extractAllTables(Progress*) {}

void FontFile::warn(const util::shared_string& message) { warning(util::make_counted<Exception>(message)); }

std::vector<TablePtr>::iterator FontFile::position(const Tag& tag) {
    return std::lower_bound(tables_.begin(), tables_.end(), tag,
                            [](const TablePtr& table, const Tag& wanted) { return table->tag() < wanted; });
}

namespace {

[[noreturn]] void noSuchTable(const Tag& tag) { throw Exception("No '" + tag.text() + "' table was found"); }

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
        if (errorIfPresent) throw Exception("There is already a '" + tag.text() + "' table");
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

}  // namespace

void FontFile::read(const util::shared_string& fileName, Progress* progress) {
    fileName_ = fileName;
    FontErrorContext fontContext(*this);
    ErrorContext context("reading from file");

    util::shared_string name = fileName;
    std::ifstream stream;
    stream.exceptions(std::ios::failbit | std::ios::badbit);
    try {
        stream.open(name.c_str(), std::ios::binary);
    } catch (const std::ios_base::failure&) {
        throw Exception("Error opening file");
    }
    uint64_t fileSize;
    try {
        stream.seekg(0, std::ios::end);
        fileSize = static_cast<uint64_t>(stream.tellg());
        stream.seekg(0, std::ios::beg);
    } catch (const std::ios_base::failure&) {
        throw Exception("Error reading file");
    }
    util::counted_ptr<ProgressTask> task;
    if (progress != nullptr) {
        task = util::make_counted<ProgressTask>(1.0, static_cast<double>(fileSize));
        progress->addTask(task);
    }

    DataPointer header(util::make_counted<MemoryBlock>(stream, 12, task.get()));
    uint32_t version = header.readUInt32();
    if (version != 0x00010000) throw Exception("Unknown sfnt version: " + util::shared_string(version, 16));
    uint16_t numTables = header.readUInt16();

    // The directory must lie inside the file, which also bounds what a damaged
    // numTables can make us allocate.
    if (12 + 16 * uint64_t(numTables) > fileSize) throw Exception("Error reading file");
    DataPointer directory(util::make_counted<MemoryBlock>(stream, 16u * numTables, task.get()));

    // Ordered by offset, stable for equal offsets.
    std::vector<DirectoryEntry> entries;
    entries.reserve(numTables);
    Tag previous;
    for (uint16_t i = 0; i < numTables; ++i) {
        Tag tag = directory.readTag();
        if (!(previous < tag)) warn("Tag " + tag.text() + " not in alphabetical order");
        directory.advance(4);
        uint32_t offset = directory.readUInt32();
        uint32_t length = directory.readUInt32();
        entries.push_back({tag, offset, length});
        previous = tag;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.offset < b.offset; });

    uint64_t end = 12 + 16u * uint64_t(numTables);
    previous = Tag();
    for (const DirectoryEntry& entry : entries) {
        if (entry.offset < end)
            throw Exception("OpenType tables '" + previous.text() + "' and '" + entry.tag.text() + "' overlap");
        if (entry.offset > ((end + 3) & ~uint64_t(3)))
            warn("Gap between OpenType tables '" + previous.text() + "' and '" + entry.tag.text() + "'");
        // A table running past the end of the file is a short read; checking
        // first keeps a damaged length from allocating beyond the file.
        if (uint64_t(entry.offset) + entry.length > fileSize) throw Exception("Error reading file");
        try {
            stream.seekg(entry.offset, std::ios::beg);
        } catch (const std::ios_base::failure&) {
            throw Exception("Error reading file");
        }
        auto bytes = util::make_counted<MemoryBlock>(stream, entry.length, task.get());
        add(util::make_counted<RawTable>(this, entry.tag, bytes), true);
        end = uint64_t(entry.offset) + entry.length;
        previous = entry.tag;
    }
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

struct WriteEntry {
    Tag tag;
    BlockPtr block;
    uint32_t directoryPosition;
    uint32_t checksum;
};

// A file written next to its target and moved over it once complete, so a
// failure never leaves a partial file where the output (or the input) was.
class AtomicOutput {
public:
    explicit AtomicOutput(const util::shared_string& target) : target_(target) {
        temporary_ = target_ + ".XXXXXX";
        int descriptor = mkstemp(const_cast<char*>(temporary_.c_str()));
        if (descriptor < 0) throw Exception("Could not open file");
        // mkstemp makes the file private; give it the permissions a newly
        // created file would have.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(descriptor, 0666 & ~mask);
        ::close(descriptor);
        stream_.open(temporary_.c_str(), std::ios::binary | std::ios::trunc);
        if (!stream_) {
            discard();
            throw Exception("Could not open file");
        }
    }
    ~AtomicOutput() {
        if (!committed_) discard();
    }

    std::ostream& stream() { return stream_; }

    void commit() {
        stream_.close();
        if (stream_.fail()) throw Exception("Could not write file");
        if (std::rename(temporary_.c_str(), target_.c_str()) != 0) throw Exception("Could not write file");
        committed_ = true;
    }

private:
    void discard() {
        if (stream_.is_open()) stream_.close();
        std::remove(temporary_.c_str());
    }

    util::shared_string target_;
    util::shared_string temporary_;
    std::ofstream stream_;
    bool committed_ = false;
};

}  // namespace

void FontFile::write(const util::shared_string& fileName) {
    FontErrorContext fontContext(*this);
    ErrorContext context("writing tables to file \"" + fileName + "\"");
    AtomicOutput output(fileName);

    uint16_t numTables = static_cast<uint16_t>(tables_.size());
    auto headerBlock = util::make_counted<MemoryBlock>();
    DataWriter header(headerBlock);
    header.writeUInt32(0x00010000);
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

    std::vector<WriteEntry> entries;
    entries.reserve(tables_.size());
    uint32_t sum = 0;
    for (size_t i = 0; i < tables_.size(); ++i) {
        BlockPtr block = tables_[i]->serialise();
        uint32_t checksum = block->checksum();
        sum += checksum;
        entries.push_back({tables_[i]->tag(), block, static_cast<uint32_t>(12 + 16 * i), checksum});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const WriteEntry& a, const WriteEntry& b) {
        int rankA = writeRank(a.tag), rankB = writeRank(b.tag);
        return rankA != rankB ? rankA < rankB : a.tag < b.tag;
    });

    uint32_t offset = 12 + 16u * numTables;
    WriteEntry* head = nullptr;
    for (WriteEntry& entry : entries) {
        DataWriter record(headerBlock);
        record.advance(entry.directoryPosition);
        record.writeTag(entry.tag);
        record.writeUInt32(entry.checksum);
        record.writeUInt32(offset);
        record.writeUInt32(entry.block->length());
        offset += (entry.block->length() + 3) & ~3u;
        if (entry.tag == Tag("head")) head = &entry;
    }
    if (head != nullptr) {
        sum += headerBlock->checksum();
        // An undecoded 'head' hands out its own bytes; adjust a copy of them.
        BlockPtr headBytes = head->block;
        if (headBytes.use_count() > 2) {
            headBytes = util::make_counted<MemoryBlock>(headBytes->data(), headBytes->length());
            head->block = headBytes;
        }
        DataWriter adjustment(headBytes);
        adjustment.advance(8);
        adjustment.writeUInt32(0xB1B0AFBA - sum);
    }

    headerBlock->write(output.stream(), 4);
    for (const WriteEntry& entry : entries) entry.block->write(output.stream(), 4);
    output.commit();
}

}  // namespace OpenType
