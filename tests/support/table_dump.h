#ifndef TESTS_SUPPORT_TABLE_DUMP_H
#define TESTS_SUPPORT_TABLE_DUMP_H

#include <gtest/gtest.h>

#include <string>

#include "opentype/core/memory_block.h"
#include "support/bytes.h"
#include "support/font_builder.h"
#include "support/tool_run.h"

namespace testing_support {

inline bool fontToolsAvailable() { return runCommand("/usr/bin/python3 -c 'import fontTools'").status == 0; }

// What fontTools reads from one table's bytes, for a font of glyphCount
// glyphs (tests/opentype/layout/written_table_dump.py); a table fontTools
// cannot decode fails the test.
inline std::string fontToolsDump(const std::string& tag, const OpenType::BlockPtr& table, uint32_t glyphCount = 40) {
    std::string path = temporaryDirectory() + "/table.bin";
    writeFile(path, blockBytes(table));
    ToolRun run =
        runCommand("/usr/bin/python3 '" QUILVANE_SOURCE_DIR "/tests/opentype/layout/written_table_dump.py' '" + tag +
                   "' '" + path + "' " + std::to_string(glyphCount));
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

}  // namespace testing_support

#endif
