#ifndef TOOL_RUN_OPTIONS_H
#define TOOL_RUN_OPTIONS_H

#include "opentype/layout/layout_mode.h"
#include "tool/designed_placement.h"

// What the switches of the environment ask of a run (read in entry_point.cpp).
struct RunOptions {
    // QUILVANE_LAYOUT.
    OpenType::LayoutMode layoutMode = OpenType::LayoutMode::classic;
    // QUILVANE_LAYOUT_TABLES=extend: 'GSUB' and 'GDEF' are written so that
    // layout engines shape each new glyph as they shape its decomposition.
    bool extendLayoutTables = false;
    // QUILVANE_PLACEMENT.
    Placement placement = Placement::shaped;
    // QUILVANE_KERN_TABLE=build: a font with GPOS kerning and no 'kern' table
    // gets one.
    bool buildKernTable = false;
};

#endif
