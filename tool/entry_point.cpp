#include "tool/entry_point.h"

#include <cstdlib>
#include <new>
#include <optional>
#include <string_view>

#include "opentype/core/exception.h"
#include "tool/console.h"
#include "util/checked.h"

namespace {

util::shared_string switchError(const char* name, const util::shared_string& values, const char* value) {
    return util::shared_string("Error: ") + name + " must be " + values + ", not \"" + value + "\".";
}

// A switch of two values: unset, empty or the first gives false, the second
// true, any other value none.
std::optional<bool> secondValueNamed(const char* value, std::string_view first, std::string_view second) {
    std::string_view text = value != nullptr ? value : "";
    if (text.empty() || text == first) return false;
    if (text == second) return true;
    return std::nullopt;
}

// Sets flag from the switch called name, or gives its error line.
std::optional<util::shared_string> readTwoValueSwitch(const char* name, const char* first, const char* second,
                                                      bool& flag) {
    const char* value = std::getenv(name);
    std::optional<bool> named = secondValueNamed(value, first, second);
    if (!named) return switchError(name, util::shared_string("\"") + first + "\" or \"" + second + "\"", value);
    flag = *named;
    return std::nullopt;
}

// Every switch of the environment, in this order; the first one set to a
// value it does not know gives the error line.
std::optional<util::shared_string> readSwitches(RunOptions& options) {
    const char* layout = std::getenv("QUILVANE_LAYOUT");
    std::optional<OpenType::LayoutMode> mode = OpenType::layoutModeNamed(layout);
    if (!mode) return switchError("QUILVANE_LAYOUT", "\"classic\" or \"full\"", layout);
    options.layoutMode = *mode;
    if (auto error = readTwoValueSwitch("QUILVANE_LAYOUT_TABLES", "keep", "extend", options.extendLayoutTables))
        return error;
    const char* placement = std::getenv("QUILVANE_PLACEMENT");
    std::optional<Placement> named = placementNamed(placement);
    if (!named) return switchError("QUILVANE_PLACEMENT", "\"shaped\" or \"designed\"", placement);
    options.placement = *named;
    if (auto error = readTwoValueSwitch("QUILVANE_KERN_TABLE", "keep", "build", options.buildKernTable)) return error;
    return std::nullopt;
}

int reportedRun(int argc, const char* const* argv, Conversion convert) {
    if (argc != 3) {
        printLine("Usage: quilvane <input file> <output file>");
        return -1;
    }
    RunOptions options;
    if (std::optional<util::shared_string> error = readSwitches(options)) {
        printLine(*error);
        return -1;
    }
    try {
        convert(argv[1], argv[2], options);
        printLine(util::shared_string("Legacy OpenType font successfully written to ") + argv[2] + ".");
        return 0;
    } catch (const OpenType::Exception& exception) {
        printLine("Error: " + exception.text());
    } catch (const util::overflow_exception&) {
        printLine("Error: A value in the font is out of the range it must lie in.");
    } catch (const std::bad_alloc&) {
        printLine("Error: Out of memory.");
    }
    return -1;
}

}  // namespace

int runTool(int argc, const char* const* argv, Conversion convert) {
    holdConsole();
    int status;
    // Any other exception ends the process; the lines before it are still
    // written.
    try {
        status = reportedRun(argc, argv, convert);
    } catch (...) {
        flushLines();
        throw;
    }
    // Lines that never got out leave nowhere to say so.
    return consoleWritten() ? status : -1;
}
