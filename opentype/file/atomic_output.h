#ifndef OPENTYPE_FILE_ATOMIC_OUTPUT_H
#define OPENTYPE_FILE_ATOMIC_OUTPUT_H

#include <sys/uio.h>

#include <csignal>
#include <string>
#include <vector>

#include "util/shared_string.h"

namespace OpenType {

// A file written next to its target and moved over it once complete and
// closed, so a failure never leaves a partial file where the output (which
// may be the input) was. A symbolic link is followed, so that the file it
// names is replaced and the link stays; a special file (a device, a FIFO, a
// socket) is written straight into instead.
class AtomicOutput {
public:
    explicit AtomicOutput(const util::shared_string& target);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    // The pieces, none of them empty, one after the other.
    void write(std::vector<iovec>& pieces);
    // A close that fails (a full disk) means bytes were lost.
    void commit();

private:
    // A file size limit raises SIGXFSZ, whose default action ends the process
    // with the temporary file left behind; ignored, the write fails instead.
    class FileSizeSignalIgnored {
    public:
        FileSizeSignalIgnored();
        ~FileSizeSignalIgnored();
        FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
        FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

    private:
        struct sigaction previous_;
    };

    FileSizeSignalIgnored fileSizeSignalIgnored_;
    std::string target_;
    // Empty when the target is written straight into.
    std::string temporary_;
    int descriptor_ = -1;
    bool committed_ = false;
};

}  // namespace OpenType

#endif
