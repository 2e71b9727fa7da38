#include "tool/entry_point.h"

#include <cstdlib>
#include <new>
#include <optional>
#include <string_view>

#include "opentype/core/exception.h"
#include "tool/console.h"
#include "util/checked.h"

namespace {

// A switch of the environment: unset, empty or offValue is off, onValue on.
// Any other value is printed as an error and gives none.
std::optional<bool> switchNamed(const char* variable, const char* offValue, const char* onValue) {
    const char* value = std::getenv(variable);
    std::string_view text = value != nullptr ? value : "";
    if (text.empty() || text == offValue) return false;
    if (text == onValue) return true;
    printLine(util::shared_string("Error: ") + variable + " must be \"" + offValue + "\" or \"" + onValue +
              "\", not \"" + value + "\".");
    return std::nullopt;
}

// The switches beyond the layout mode, read in this order.
std::optional<ConversionSwitches> conversionSwitches() {
    ConversionSwitches switches;
    std::optional<bool> extendLayoutTables = switchNamed("QUILVANE_LAYOUT_TABLES", "keep", "extend");
    if (!extendLayoutTables) return std::nullopt;
    switches.extendLayoutTables = *extendLayoutTables;
    std::optional<bool> buildKernTable = switchNamed("QUILVANE_KERN_TABLE", "keep", "build");
    if (!buildKernTable) return std::nullopt;
    switches.buildKernTable = *buildKernTable;
    return switches;
}

int reportedRun(int argc, const char* const* argv, Conversion convert) {
    if (argc != 3) {
        printLine("Usage: quilvane <input file> <output file>");
        return -1;
    }
    const char* modeName = std::getenv("QUILVANE_LAYOUT");
    std::optional<OpenType::LayoutMode> mode = OpenType::layoutModeNamed(modeName);
    if (!mode) {
        printLine(util::shared_string("Error: QUILVANE_LAYOUT must be \"classic\" or \"full\", not \"") + modeName +
                  "\".");
        return -1;
    }
    std::optional<ConversionSwitches> switches = conversionSwitches();
    if (!switches) return -1;
    try {
        convert(argv[1], argv[2], *mode, *switches);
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
