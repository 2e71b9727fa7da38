#ifndef OPENTYPE_GLYF_POINT_DATA_H
#define OPENTYPE_GLYF_POINT_DATA_H

#include <cstdint>
#include <optional>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/glyf/outline.h"
#include "opentype/glyf/segment.h"

namespace OpenType {

// The contour ends and the point data of a simple glyph, read and written:
// flags in repeat runs, then the coordinate deltas of each axis in one, two
// or no bytes. Points are always written as the encoder below writes them.

// Reads the end point of every contour into contourEnds, as point counts;
// returns the glyph's number of points.
uint32_t readContourEnds(uint16_t numberOfContours, DataPointer& data, std::vector<uint32_t>& contourEnds);

// The flags of a glyph's points, one per point (repeats expanded), and the
// coordinate bytes they call for on each axis.
struct PointFlags {
    // One a point, valid until the next flags are read on this thread.
    const uint8_t* flags;
    uint32_t xSize;
    uint32_t ySize;
    // Whether the flag bytes are those the encoder writes for these flags: no
    // bit beyond those it sets, and equal flags grouped into runs as it groups
    // them.
    bool asEncoded;
};

// Reads the flags and coordinates of numPoints points into points.
void readPointData(DataPointer& data, uint32_t numPoints, std::vector<GlyphPoint>& points);
// Reads the coordinates of the points with these flags, already read, into
// points.
void readPoints(DataPointer& data, const PointFlags& flags, uint32_t numPoints, std::vector<GlyphPoint>& points);

// A glyph's point data read without storing its points.
struct PointScan {
    // Null unless the on-curve points give the box.
    std::optional<BoundingBox> box;
    // Whether the encoder writes every coordinate byte as read: no zero byte,
    // no word that fits a byte, no coordinate wrapped at 16 bits.
    bool coordinatesAsEncoded;
    // The flags as read, and how many bytes they took.
    PointFlags flags;
    uint32_t flagLength;
};

// Reads the point data of numPoints points without storing the points.
PointScan scanPointData(DataPointer& data, uint32_t numPoints);

// The point data of the points as the encoder writes it.
void writePointData(DataWriter& writer, const std::vector<GlyphPoint>& points);
// The point data from flagRecords to end with the flags as the encoder writes
// them and the coordinates as read: for points whose coordinates it writes so.
void writeFlagsEncoded(DataWriter& writer, const uint8_t* flagRecords, uint32_t numPoints, const uint8_t* end);

}  // namespace OpenType

#endif
