#ifndef TESTS_SUPPORT_BOUNDED_RUN_H
#define TESTS_SUPPORT_BOUNDED_RUN_H

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A run of a program, bounded in wall time and, outside the AddressSanitizer
// build (whose shadow memory needs a vast address space), in address space.
struct BoundedRun {
    int status = -1;         // exit status; -1 when the process did not exit
    int signal = 0;          // the signal that ended it, or 0
    bool timedOut = false;   // killed at the time limit
    long peakKilobytes = 0;  // peak resident set size
    std::string output;      // standard output
    std::string errors;      // standard error
};

// Runs command (the program's path first) in directory under GNU time
// (/usr/bin/time), which measures the peak memory. Safe to call from several
// threads at once.
BoundedRun runBounded(const std::vector<std::string>& command, const std::string& directory, int seconds);

// Runs the built quilvane in directory as "quilvane input output", with
// QUILVANE_LAYOUT set to layout unless that is empty.
BoundedRun runQuilvaneBounded(const std::string& directory, const std::string& input, const std::string& output,
                              int seconds, const std::string& layout = "");

// Whether a run of quilvane kept the tool's rules for how a run ends: status
// 0 after the success line naming outputArgument, or status 255 after one
// "Error: " line, the last; only warnings and progress lines before either;
// nothing on standard error, no signal, no time-out. Returns what is wrong,
// or "" when nothing is.
std::string toolEndingFault(const BoundedRun& run, const std::string& outputArgument);

// A fresh temporary directory holding font as "input.ttf" and each named
// text file, for a run of quilvane.
std::string runDirectory(const std::vector<uint8_t>& font,
                         const std::vector<std::pair<std::string, std::string>>& textFiles);

// Links the real data files into directory ("UnicodeData.txt" and
// "glyphlist.txt" from their Debian packages, the project's
// "UnicodeRanges.txt"); false when one is missing.
bool linkRealDataFiles(const std::string& directory);

}  // namespace testing_support

#endif
