#ifndef OPENTYPE_LAYOUT_SCRIPTS_ONLY_TABLE_H
#define OPENTYPE_LAYOUT_SCRIPTS_ONLY_TABLE_H

#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/tag.h"

namespace OpenType {

// The language systems of one script, by tag, 'DFLT' for the default one.
struct ScriptLanguages {
    Tag script;
    std::vector<Tag> languages;
};

// A table (version 1.0) of these scripts and language systems, each without
// features, and no lookups: where additions go in a font that lacks the
// table.
BlockPtr encodeScriptsOnlyTable(const std::vector<ScriptLanguages>& scripts);

}  // namespace OpenType

#endif
