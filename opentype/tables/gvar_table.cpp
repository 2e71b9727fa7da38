/*
 * Reads a glyph variations table, lets glyphs be appended, writes it back, and decodes one glyph's
 * variations on request. The constructor slices the shared tuples and the per-glyph data out of
 * the table and shifts the offsets so that the first is 0. From then on offsets_ is the state that
 * ties everything together: adding a glyph appends an end offset, and serialise writes the
 * original data followed by the added blocks in the order those offsets assume. glyphVariation
 * takes the slice between two offsets, has it decoded into tuples, infers the deltas of unnamed
 * outline points and adds the rounded results up per region.
 */
#include "opentype/tables/gvar_table.h"

#include <algorithm>

#include "opentype/glyf/glyph.h"
#include "opentype/tables/maxp_table.h"
#include "opentype/variations/tuple_variations.h"

namespace OpenType {

namespace {

constexpr uint32_t gvarVersion = 0x00010000;
// Bytes before the offset array: 4 + 2 + 2 + 4 + 2 + 2 + 4, the fields serialise writes first.
constexpr uint32_t headerLength = 20;
// Flags bit 0: the offsets are 32-bit; else they are 16-bit halves.
constexpr uint16_t longOffsets = 0x0001;

// count bytes at offset of the table, which must hold them.
BlockPtr bytesAt(const DataPointer& table, uint64_t offset, uint32_t count, const char* what) {
    // The sum is taken in 64 bits, so a large offset cannot wrap round and pass the check.
    if (offset + count > table.block()->length()) throw Exception(util::shared_string(what) + " beyond the table");
    return DataPointer(table.block(), static_cast<uint32_t>(offset)).readBlock(count);
}

constexpr uint32_t phantomPoints = 4;

// The delta of a point that a tuple does not name, from the named points
// before and after it on its contour (coordinates c, deltas d), as readers
// infer it: interpolated between them, else the delta of the nearer one.
double inferred(int32_t c, int32_t c1, int32_t d1, int32_t c2, int32_t d2) {
    // Ordered by coordinate, not by place on the contour, so the tests below need just one
    // direction.
    if (c1 > c2) {
        std::swap(c1, c2);
        std::swap(d1, d2);
    }
    // Two named points at one coordinate give no slope: a delta they share applies, and if they
    // disagree the point stays put.
    if (c1 == c2) return d1 == d2 ? d1 : 0;
    if (c <= c1) return d1;
    if (c >= c2) return d2;
    // With c = 150 between 100 (delta 10) and 200 (delta 30): 10 + 50 * 20 / 100 = 20. The result
    // stays fractional; glyphVariation rounds it.
    return d1 + double(c - c1) * (d2 - d1) / (c2 - c1);
}

// Infers, contour by contour, the deltas of one axis of the points the tuple
// does not name.
std::vector<double> inferUntouched(const std::vector<int32_t>& deltas, const std::vector<bool>& named,
                                   const Outline& outline, bool x) {
    // Starts from the decoded deltas, so named points, contours without a named point and the
    // phantom points after the last contour keep theirs.
    std::vector<double> result(deltas.begin(), deltas.end());
    const std::vector<GlyphPoint>& points = outline.points();
    auto coordinate = [&](uint32_t point) { return int32_t(x ? points[point].x : points[point].y); };
    uint32_t start = 0;
    // Each end is exclusive: it is also the first point of the next contour.
    for (uint32_t end : outline.contourEnds()) {
        std::vector<uint32_t> touched;
        for (uint32_t point = start; point < end; ++point)
            if (named[point]) touched.push_back(point);
        for (uint32_t point = start; point < end && !touched.empty(); ++point) {
            if (named[point]) continue;
            // The named points around it, cyclically.
            auto next = std::upper_bound(touched.begin(), touched.end(), point);
            // With points 2 and 5 named on a contour of 0 to 7, point 3 lies between 2 and 5,
            // while points 6 and 0 both wrap round to 5 before and 2 after. A single named point
            // is its own neighbour on both sides, so the whole contour takes its delta.
            uint32_t after = next == touched.end() ? touched.front() : *next;
            uint32_t before = next == touched.begin() ? touched.back() : *(next - 1);
            // Reads deltas, not result, so that an inferred value never feeds another inference.
            result[point] =
                inferred(coordinate(point), coordinate(before), deltas[before], coordinate(after), deltas[after]);
        }
        start = end;
    }
    return result;
}

}  // namespace

GvarTable::GvarTable(FontFile* font, DataPointer data, const MaxpTable& maxp) : Table(font) {
    // Keeps the table's start: reading moves data on, but the offsets in the header count from
    // here.
    DataPointer table = data;
    uint32_t version = data.readUInt32();
    if (version != gvarVersion) throw Exception("Unknown table version number " + util::shared_string(version, 16));
    axisCount_ = data.readUInt16();
    sharedTupleCount_ = data.readUInt16();
    uint32_t sharedTuplesOffset = data.readUInt32();
    uint16_t glyphCount = data.readUInt16();
    if (glyphCount != maxp.numGlyphs())
        throw Exception("Glyph count " + util::shared_string(uint32_t(glyphCount)) + " differs from the font's " +
                        util::shared_string(uint32_t(maxp.numGlyphs())));
    flags_ = data.readUInt16();
    uint32_t dataOffset = data.readUInt32();

    offsets_.reserve(glyphCount + 1u);
    for (uint32_t i = 0; i <= glyphCount; ++i) {
        // A short offset of 50 stands for byte 100; offsets_ holds bytes in either format.
        offsets_.push_back((flags_ & longOffsets) != 0 ? data.readUInt32() : uint32_t(data.readUInt16()) * 2);
        // Offsets that never decrease keep the length of each glyph's data, a difference of two
        // unsigned neighbours, from wrapping.
        if (i > 0 && offsets_[i] < offsets_[i - 1])
            throw Exception("Variation data offsets decrease at glyph " + util::shared_string(uint32_t(i)));
    }
    sharedTuples_ = bytesAt(table, sharedTuplesOffset, uint32_t(axisCount_) * sharedTupleCount_ * 2, "Shared tuples");
    // The tuples are held twice: as bytes, which serialise copies out, and as peaks, which
    // decoding a glyph needs.
    DataPointer tuples(sharedTuples_);
    for (uint16_t i = 0; i < sharedTupleCount_; ++i) {
        std::vector<int16_t> peaks(axisCount_);
        for (int16_t& peak : peaks) peak = tuples.readInt16();
        sharedPeaks_.push_back(std::move(peaks));
    }
    // Data before the first glyph's is dropped and the offsets shifted to match: 8, 20, 20 become
    // 0, 12, 12. serialise relies on the first being 0, as it points the data offset straight at
    // the first glyph's bytes.
    uint32_t start = offsets_.front();
    variationData_ = bytesAt(table, uint64_t(dataOffset) + start, offsets_.back() - start, "Glyph variation data");
    for (uint32_t& offset : offsets_) offset -= start;
}

GvarTable::~GvarTable() = default;

BlockPtr GvarTable::serialise() {
    // Short offsets count 2-byte units in 16 bits.
    if (offsets_.back() / 2 > 0xFFFF) flags_ |= longOffsets;
    uint32_t offsetLength = (flags_ & longOffsets) != 0 ? 4 : 2;
    // With 3 glyphs and short offsets there are 4 entries, so the shared tuples start at 20 + 2 *
    // 4 = 28.
    uint32_t sharedTuplesOffset = headerLength + offsetLength * uint32_t(offsets_.size());
    auto block = util::make_counted<MemoryBlock>();
    DataWriter out(block);
    out.writeUInt32(gvarVersion);
    out.writeUInt16(axisCount_);
    out.writeUInt16(sharedTupleCount_);
    out.writeUInt32(sharedTuplesOffset);
    out.writeUInt16(glyphCount());
    out.writeUInt16(flags_);
    out.writeUInt32(sharedTuplesOffset + sharedTuples_->length());
    for (uint32_t offset : offsets_) {
        if (offsetLength == 4) {
            out.writeUInt32(offset);
        } else {
            out.writeUInt16(static_cast<uint16_t>(offset / 2));
        }
    }
    // This order must match the header's two offsets, and the added blocks must follow in the
    // order they were added, since their offsets run on from the end of variationData_.
    out.writeBlock(sharedTuples_);
    out.writeBlock(variationData_);
    for (const BlockPtr& data : addedData_) out.writeBlock(data);
    return block;
}

Tag GvarTable::tag() const { return Tag("gvar"); }

// Repeating the end offset gives each new glyph a length of zero.
void GvarTable::addGlyphs(uint16_t count) { offsets_.insert(offsets_.end(), count, offsets_.back()); }

std::vector<VariationVector> GvarTable::glyphVariation(GlyphId index, const Glyph& glyph, RegionList& regions,
                                                       bool phantomsOnly) const {
    const ComponentList* components = glyph.components();
    uint32_t outlinePoints = components != nullptr ? uint32_t(components->size()) : glyph.numPoints();
    // The first point wanted; moves starts there, so with phantomsOnly its entry 0 is the first
    // phantom point.
    uint32_t first = phantomsOnly ? outlinePoints : 0;
    std::vector<VariationVector> moves(outlinePoints + phantomPoints - first);
    // A glyph past the end of the table or without data gets moves that hold no deltas.
    if (index + 1u >= offsets_.size() || offsets_[index] == offsets_[index + 1]) return moves;
    auto data = util::make_counted<MemoryBlock>(variationData_, offsets_[index], offsets_[index + 1] - offsets_[index]);
    Outline outline;
    bool infers = !phantomsOnly && components == nullptr && outlinePoints > 0;
    if (infers) outline = glyph.points();
    for (const TupleVariation& tuple : decodeGlyphVariations(DataPointer(data), outlinePoints + phantomPoints,
                                                             sharedPeaks_, axisCount_, regions, first)) {
        // Inference is needed just when a tuple leaves some point of a simple glyph unnamed;
        // otherwise its deltas are used directly.
        bool partial = infers && std::find(tuple.named.begin(), tuple.named.end(), false) != tuple.named.end();
        std::vector<double> x(tuple.x.begin(), tuple.x.end()), y(tuple.y.begin(), tuple.y.end());
        if (partial) {
            x = inferUntouched(tuple.x, tuple.named, outline, true);
            y = inferUntouched(tuple.y, tuple.named, outline, false);
        }
        for (size_t point = 0; point < x.size(); ++point) {
            // Each region's share is rounded before it is added, not the sum over the regions.
            moves[point].x.add(tuple.region, roundedDelta(x[point]));
            moves[point].y.add(tuple.region, roundedDelta(y[point]));
        }
    }
    return moves;
}

void GvarTable::addGlyph(const BlockPtr& variationData) {
    // The length is recorded now, so the block must not change size before serialise writes it.
    offsets_.push_back(offsets_.back() + variationData->length());
    if (variationData->length() != 0) addedData_.push_back(variationData);
}

}  // namespace OpenType
