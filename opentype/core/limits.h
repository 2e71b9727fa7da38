#ifndef OPENTYPE_CORE_LIMITS_H
#define OPENTYPE_CORE_LIMITS_H

#include <cstdint>

// Every bound that keeps the work and memory of a run within a small multiple
// of its input, whatever a damaged or crafted file says. Each lies far beyond
// what any real font or data file needs; past it the run stops with an error
// instead of running for minutes or taking gigabytes.
namespace OpenType::limits {

// Glyph indices and 'maxp' numGlyphs are 16 bits: a font cannot hold more.
constexpr uint32_t maxGlyphs = 65535;

// Point numbers in 'glyf' (contour end points, point matching, maxp) are 16
// bits: a composite glyph cannot have more points than this.
constexpr uint32_t maxOutlinePoints = 65535;

// Design coordinates are 16 bits, so no real font's variation delta, nor any
// sum of them, comes near this. Sums and roundings of deltas saturate here:
// the deltas a crafted font piles up (thousands of tuples of one region, 32-bit
// item store deltas, composites nested deep) never overflow, and a coordinate
// or an advance added to them stays far from overflowing too.
constexpr int32_t maxVariationDelta = 1 << 24;

// Composite glyphs reach their component glyphs through the font, so a
// component naming its own glyph, directly or through other composites, would
// recurse without end. No real font nests anywhere near this deep.
constexpr unsigned maxCompositeNesting = 64;

// Context lookups name the lookups they nest by index, so a damaged table can
// make them nest without end.
constexpr uint32_t maxLookupNesting = 64;

// A record list that offsets of a layout table name (a sequence, a set of
// alternates, ligatures, pairs or context rules, a ligature's components, a
// rule) is decoded once for the whole table when it counts more records than
// this, since thousands of offsets may name one long list. A shorter one is
// decoded at each offset: it costs about what looking it up would, so the
// short lists of real fonts pay nothing for the sharing, and a crafted table
// gains at most this many records (this many squared through a set of
// ligatures or rules) per 2-byte offset.
constexpr uint32_t maxUnsharedRecordList = 16;

// Multiple substitution can grow the glyph string, every lookup walks the
// whole string once per subtable, and context lookups can fan out onto nested
// lookups without bound. As HarfBuzz does (HB_BUFFER_MAX_LEN_FACTOR,
// HB_BUFFER_MAX_OPS_FACTOR), the string may grow to a multiple of its initial
// length, and the lookups applied to it may take a number of steps
// proportional to that length, each with a floor that short strings never
// reach in real fonts.
constexpr uint32_t stringGrowthFactor = 64;
constexpr uint32_t minStringLengthLimit = 8192;
constexpr uint32_t operationsPerGlyph = 1024;
constexpr uint32_t minOperationsLimit = 1 << 16;

// The published decompositions expand to at most 7 code points, 3 levels
// deep. A damaged data file can chain characters far deeper, double the
// expansion at every level or give one character a vast decomposition; past
// these bounds code points are kept as they are (expansion) or the file is
// refused (a decomposition written longer than the length bound).
constexpr uint32_t maxExpansionDepth = 32;
constexpr uint32_t maxDecompositionLength = 256;

// A structure shared by many references warns once for each, so a damaged
// table of a few kilobytes can give a million warnings. Real fonts give at
// most a few thousand; past this many the tool prints one line saying the
// rest are left out.
constexpr uint64_t maxPrintedWarnings = 10000;

// The data files are a few megabytes; anything far larger, or a file that
// cannot be sized (a device), would be read without end.
constexpr uint64_t maxDataFileSize = uint64_t(256) << 20;

// Writing follows symbolic links to the file they name; a loop of links
// would be followed without end. As many as the system itself follows before
// it gives up (ELOOP).
constexpr unsigned maxLinksFollowed = 40;

// Writing a layout table with additions walks the rule sets and rules of its
// context lookups once each, but rule sets that overlap in a crafted table
// can still make the walk read far more than the table holds; real tables
// read each byte about once. Past this many reads per byte (with a floor for
// small tables) the table is kept as read.
constexpr uint32_t layoutWalkReadsPerByte = 16;
constexpr uint32_t minLayoutWalkReads = 1 << 16;

// Offsets that do not reach are resolved in rounds, each moving what it finds
// out of reach behind extension subtables; real fonts need two or three.
// Past this many the table is kept as read.
constexpr unsigned maxLayoutPackingRounds = 16;

// The legacy 'kern' table built from GPOS lists kerning pairs glyph by glyph,
// and a class-based subtable of a few hundred bytes gives every glyph of one
// class a value against every glyph of another: a crafted font can name
// billions of pairs. Real fonts give a few hundred thousand between the
// glyphs their character map reaches; past this many pairs looked at the
// table is not built.
constexpr uint64_t maxKerningPairSteps = uint64_t(1) << 26;

// Designed placement in a variable font also runs its rules between the
// masters, on a grid of the masters' coordinates halved between them, for
// each new glyph at each point. Two axes with masters at both ends make 25
// points halved once and 81 halved twice, three axes 125 halved once; a grid
// of more points than this is not made, and the moves there are only
// interpolated between the coarser grid's points.
constexpr uint32_t maxDesignedVariationPoints = 128;
// Designed placement in a variable font runs its rules again at each master
// (each point where one of the font's regions peaks) and at each corner of
// the design space, for every new glyph: a font of more masters or corners
// than this (many axes make up to 3^axes corners; real fonts have a few
// dozen at most) gets the moves of the default instance only, with a
// warning that says so.
constexpr uint32_t maxDesignedVariationMasters = 64;

}  // namespace OpenType::limits

#endif
