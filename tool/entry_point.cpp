#include "tool/entry_point.h"

#include <cstdlib>
#include <new>
#include <optional>
#include <string_view>

#include "opentype/core/exception.h"
#include "tool/console.h"
#include "util/checked.h"

namespace {

util::shared_string switchError(const char* name, const char* values, const char* value) {
    return util::shared_string("Error: ") + name + " must be " + values + ", not \"" + value + "\".";
}

// Unset, empty or "keep" keeps the tables as read.
std::optional<bool> extendLayoutTablesNamed(const char* name) {
    std::string_view text = name != nullptr ? name : "";
    if (text.empty() || text == "keep") return false;
    if (text == "extend") return true;
    return std::nullopt;
}

// Every switch of the environment, in this order; the first one set to a
// value it does not know gives the error line.
std::optional<util::shared_string> readSwitches(RunOptions& options) {
    const char* layout = std::getenv("QUILVANE_LAYOUT");
    std::optional<OpenType::LayoutMode> mode = OpenType::layoutModeNamed(layout);
    if (!mode) return switchError("QUILVANE_LAYOUT", "\"classic\" or \"full\"", layout);
    options.layoutMode = *mode;
    const char* tables = std::getenv("QUILVANE_LAYOUT_TABLES");
    std::optional<bool> extend = extendLayoutTablesNamed(tables);
    if (!extend) return switchError("QUILVANE_LAYOUT_TABLES", "\"keep\" or \"extend\"", tables);
    options.extendLayoutTables = *extend;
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
