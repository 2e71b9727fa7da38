#include "opentype/file/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>

#include "opentype/core/exception.h"
#include "opentype/core/limits.h"

namespace OpenType {

namespace {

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

}  // namespace

AtomicOutput::FileSizeSignalIgnored::FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &previous_);
}

AtomicOutput::FileSizeSignalIgnored::~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &previous_, nullptr); }

AtomicOutput::AtomicOutput(const util::shared_string& target) : target_(target.begin(), target.end()) {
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

AtomicOutput::~AtomicOutput() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!committed_ && !temporary_.empty()) std::remove(temporary_.c_str());
}

void AtomicOutput::write(std::vector<iovec>& pieces) {
    if (!writeAll(descriptor_, pieces)) throw Exception("Could not write file");
}

void AtomicOutput::commit() {
    int closed = ::close(std::exchange(descriptor_, -1));
    if (closed != 0 || (!temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0))
        throw Exception("Could not write file");
    committed_ = true;
}

}  // namespace OpenType
