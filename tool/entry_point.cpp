#include "tool/entry_point.h"

#include <cstdlib>
#include <new>
#include <optional>

#include "opentype/core/exception.h"
#include "tool/console.h"
#include "util/checked.h"

namespace {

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
    const char* placementName = std::getenv("QUILVANE_PLACEMENT");
    std::optional<Placement> placement = placementNamed(placementName);
    if (!placement) {
        printLine(util::shared_string("Error: QUILVANE_PLACEMENT must be \"shaped\" or \"designed\", not \"") +
                  placementName + "\".");
        return -1;
    }
    try {
        convert(argv[1], argv[2], *mode, *placement);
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
