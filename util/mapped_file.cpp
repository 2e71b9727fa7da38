#include "util/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace util {

namespace {

// Closes the descriptor on every way out: the mapping outlives it.
class Descriptor {
public:
    explicit Descriptor(const std::string& path) : descriptor_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Descriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return descriptor_; }

private:
    int descriptor_;
};

}  // namespace

MappedFile::MappedFile(const std::string& path, uint64_t sizeLimit, Reading reading) {
    Descriptor file(path);
    if (file.get() < 0) return;
    outcome_ = Outcome::notMappable;
    struct stat status;
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<uint64_t>(status.st_size) > sizeLimit)
        return;
    auto size = static_cast<size_t>(status.st_size);
    if (size != 0) {
        void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.get(), 0);
        if (mapping == MAP_FAILED) return;
        // Mapped readable in one call. MAP_POPULATE would copy every page of
        // a writable private mapping, as a write does: 0.67 ms against 0.15
        // for UnicodeData.txt, unseen by the page fault count. A system
        // without this advice maps each page at its first read.
        if (reading == Reading::whole) ::madvise(mapping, size, MADV_POPULATE_READ);
        data_ = static_cast<uint8_t*>(mapping);
        size_ = size;
    }
    outcome_ = Outcome::mapped;
}

void MappedFile::releasePages() const {
    if (data_ != nullptr) ::madvise(data_, size_, MADV_DONTNEED);
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) ::munmap(data_, size_);
}

}  // namespace util
