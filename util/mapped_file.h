#ifndef UTIL_MAPPED_FILE_H
#define UTIL_MAPPED_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace util {

// A regular file's bytes mapped privately into the process for as long as the
// object lives: they are read where the system keeps the file instead of
// being copied, and a write to them changes this copy alone. As with every
// mapped reader, a file cut short by another process while it is mapped ends
// the process (SIGBUS) when the lost part is read.
class MappedFile {
public:
    enum class Outcome { mapped, cannotOpen, notMappable };
    // How the bytes will be read: all of them from start to end, so that
    // every page is mapped in one call rather than one fault at a time, or in
    // parts.
    enum class Reading { whole, inParts };

    // Maps the file when it is a regular file of at most sizeLimit bytes;
    // one the system sizes as empty (as those of /proc) maps as empty.
    MappedFile(const std::string& path, uint64_t sizeLimit, Reading reading);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    Outcome outcome() const { return outcome_; }
    // Lets the system take back the pages read so far, which then no longer
    // count to the process's memory; a later read maps them again from the
    // file. Changes made in place are lost.
    void releasePages() const;
    // Null when the file is empty or was not mapped.
    uint8_t* data() const { return data_; }
    const char* text() const { return reinterpret_cast<const char*>(data_); }
    size_t size() const { return size_; }
    // The offset of a position within the bytes.
    size_t offsetOf(const void* position) const {
        return static_cast<size_t>(static_cast<const uint8_t*>(position) - data_);
    }

private:
    Outcome outcome_ = Outcome::cannotOpen;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace util

#endif
