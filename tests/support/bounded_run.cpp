#include "support/bounded_run.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/font_builder.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUILVANE_TESTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILVANE_TESTS_UNDER_ASAN 1
#endif
#endif

namespace testing_support {

namespace {

#ifdef QUILVANE_TESTS_UNDER_ASAN
constexpr bool limitAddressSpace = false;
#else
constexpr bool limitAddressSpace = true;
#endif
// Far beyond what the tool needs for any font it is given here; a runaway
// allocation then fails instead of exhausting the machine.
constexpr rlim_t addressSpaceLimit = rlim_t(1) << 30;

// An unnamed file that children write to; closed on exec for every other
// child started meanwhile.
int anonymousFile() {
    char name[] = "/tmp/quilvane-run-XXXXXX";
    int descriptor = ::mkostemp(name, O_CLOEXEC);
    if (descriptor < 0) throw std::runtime_error("cannot create a temporary file");
    ::unlink(name);
    return descriptor;
}

std::string contents(int descriptor) {
    std::string text;
    char buffer[4096];
    ::lseek(descriptor, 0, SEEK_SET);
    ssize_t n;
    while ((n = ::read(descriptor, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    ::close(descriptor);
    return text;
}

// A file name of its own for a child to write to.
std::string temporaryName() {
    char name[] = "/tmp/quilvane-usage-XXXXXX";
    int descriptor = ::mkstemp(name);
    if (descriptor < 0) throw std::runtime_error("cannot create a temporary file");
    ::close(descriptor);
    return name;
}

// Between fork and exec only async-signal-safe calls are allowed, since other
// threads may hold locks. The child leads a process group of its own, so that
// a time-out ends it with everything it started.
[[noreturn]] void execChild(char* const* argv, const char* directory, int input, int output, int errors) {
    ::setpgid(0, 0);
    if (::chdir(directory) != 0) ::_exit(126);
    ::dup2(input, 0);
    ::dup2(output, 1);
    ::dup2(errors, 2);
    if (limitAddressSpace) {
        rlimit limit{addressSpaceLimit, addressSpaceLimit};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    ::execv(argv[0], argv);
    ::_exit(127);
}

// GNU time's report: a line on how the command ended, if not normally, then
// the peak resident set size in kilobytes.
void readUsage(const std::string& usageFile, BoundedRun& run) {
    std::ifstream stream(usageFile);
    for (std::string line; std::getline(stream, line);) {
        const std::string signalled = "Command terminated by signal ";
        if (line.rfind(signalled, 0) == 0)
            run.signal = std::stoi(line.substr(signalled.size()));
        else if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            run.peakKilobytes = std::stol(line);
    }
    ::unlink(usageFile.c_str());
}

}  // namespace

// The peak memory comes from GNU time rather than from wait4: a child forked
// from this (large) test process inherits its peak across exec, a grandchild
// forked from the small time process does not.
BoundedRun runBounded(const std::vector<std::string>& command, const std::string& directory, int seconds) {
    std::string usageFile = temporaryName();
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", usageFile};
    timed.insert(timed.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (const std::string& argument : timed) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int output = anonymousFile();
    int errors = anonymousFile();

    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot fork");
    if (child == 0) execChild(argv.data(), directory.c_str(), input, output, errors);
    ::close(input);

    BoundedRun run;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(-child, SIGKILL);
            ::waitpid(child, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    readUsage(usageFile, run);
    if (run.signal != 0) run.status = -1;
    run.output = contents(output);
    run.errors = contents(errors);
    return run;
}

BoundedRun runQuilvaneBounded(const std::string& directory, const std::string& input, const std::string& output,
                              int seconds, const std::string& layout) {
    if (layout.empty()) return runBounded({QUILVANE_BINARY, input, output}, directory, seconds);
    return runBounded({"/usr/bin/env", "QUILVANE_LAYOUT=" + layout, QUILVANE_BINARY, input, output}, directory,
                      seconds);
}

namespace {

bool startsWith(const std::string& line, const char* start) { return line.rfind(start, 0) == 0; }

// Lines that may come before the last one of any run.
bool isProgressOrWarning(const std::string& line) {
    return startsWith(line, "Warning: ") || line == "Making legacy composite characters..." ||
           (startsWith(line, "Mapping for U+") && line.size() > 15 &&
            line.compare(line.size() - 16, 16, " already exists.") == 0);
}

std::vector<std::string> linesOf(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

}  // namespace

std::string toolEndingFault(const BoundedRun& run, const std::string& outputArgument) {
    if (run.timedOut) return "no end within the time limit";
    if (run.signal != 0) return "killed by signal " + std::to_string(run.signal) + ": " + run.errors.substr(0, 2000);
    if (!run.errors.empty()) return "standard error: " + run.errors.substr(0, 2000);
    if (run.output.empty() || run.output.back() != '\n') return "output not ending in a line: " + run.output;
    std::vector<std::string> lines = linesOf(run.output);
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (!isProgressOrWarning(lines[i])) return "unexpected line before the last: " + lines[i];
    const std::string& last = lines.back();
    if (last == "Legacy OpenType font successfully written to " + outputArgument + ".")
        return run.status == 0 ? "" : "status " + std::to_string(run.status) + " after the success line";
    if (!startsWith(last, "Error: ")) return "last line neither success nor error: " + last;
    if (last == "Error: Out of memory.") return "ran out of memory";
    return run.status == 255 ? "" : "status " + std::to_string(run.status) + " after the error line";
}

std::string runDirectory(const std::vector<uint8_t>& font,
                         const std::vector<std::pair<std::string, std::string>>& textFiles) {
    std::string directory = temporaryDirectory();
    writeFile(directory + "/input.ttf", font);
    for (const auto& [name, text] : textFiles)
        writeFile(directory + "/" + name, std::vector<uint8_t>(text.begin(), text.end()));
    return directory;
}

bool linkRealDataFiles(const std::string& directory) {
    const std::pair<const char*, std::string> files[] = {
        {"UnicodeData.txt", "/usr/share/unicode/UnicodeData.txt"},
        {"glyphlist.txt", "/usr/share/aglfn/glyphlist.txt"},
        {"UnicodeRanges.txt", QUILVANE_SOURCE_DIR "/data/UnicodeRanges.txt"},
    };
    for (const auto& [name, source] : files) {
        if (::access(source.c_str(), R_OK) != 0) return false;
        if (::symlink(source.c_str(), (directory + "/" + name).c_str()) != 0) return false;
    }
    return true;
}

}  // namespace testing_support
