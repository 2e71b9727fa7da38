#include "opentype/tables/cmap_subtable.h"

#include <algorithm>
#include <utility>

#include "opentype/core/exception.h"
#include "opentype/file/font_file.h"

namespace OpenType {

// ---------------------------------------------------------------------------
// CodeMappingList

namespace {

bool byCode(const CodeMapping& a, const CodeMapping& b) { return a.code < b.code; }

bool strictlyAscending(const std::vector<CodeMapping>& entries) {
    return std::adjacent_find(entries.begin(), entries.end(), [](const CodeMapping& a, const CodeMapping& b) {
               return a.code >= b.code;
           }) == entries.end();
}

}  // namespace

CodeMappingList::CodeMappingList() : entries_(util::make_counted<std::vector<CodeMapping>>()) {}

CodeMappingList::CodeMappingList(std::vector<CodeMapping> entries) {
    if (!strictlyAscending(entries)) {
        std::stable_sort(entries.begin(), entries.end(), byCode);
        auto sameCode = [](const CodeMapping& a, const CodeMapping& b) { return a.code == b.code; };
        entries.erase(std::unique(entries.begin(), entries.end(), sameCode), entries.end());
    }
    entries_ = util::make_counted<std::vector<CodeMapping>>(std::move(entries));
}

namespace {

const CodeMapping* findIn(const std::vector<CodeMapping>& entries, uint32_t code) {
    auto found = std::lower_bound(entries.begin(), entries.end(), CodeMapping{code, 0}, byCode);
    return found != entries.end() && found->code == code ? &*found : nullptr;
}

}  // namespace

const CodeMapping* CodeMappingList::find(uint32_t code) const {
    const CodeMapping* found = findIn(*entries_, code);
    return found != nullptr ? found : findIn(added_, code);
}

// Codes added inside the list wait until there are about as many as the
// square root of twice the entries: an addition then costs about as much in
// the waiting list as in its share of the merges, which move runs of
// entries. A short list takes a few dozen, as cheap as shifting it.
constexpr size_t minWaiting = 64;

void CodeMappingList::set(uint32_t code, GlyphId glyph) {
    if (const CodeMapping* found = findIn(*entries_, code)) {
        // Taken before unsharing, which may move the entries.
        auto index = static_cast<size_t>(found - entries_->data());
        unshared()[index].glyph = glyph;
        return;
    }
    auto waiting = std::lower_bound(added_.begin(), added_.end(), CodeMapping{code, 0}, byCode);
    if (waiting != added_.end() && waiting->code == code) {
        waiting->glyph = glyph;
    } else if (entries_->empty() || entries_->back().code < code) {
        unshared().emplace_back(code, glyph);
    } else {
        added_.insert(waiting, CodeMapping{code, glyph});
        if (added_.size() >= minWaiting && added_.size() * added_.size() >= 2 * entries_->size()) mergeAdded();
    }
}

// The waiting codes are taken from the back into the grown entries, each run
// of entries between two of them moved once, so that unshared entries reuse
// their memory from merge to merge; shared ones, still held elsewhere, are
// copied first.
void CodeMappingList::mergeAdded() const {
    std::vector<CodeMapping>& entries = unshared();
    size_t oldSize = entries.size();
    entries.resize(oldSize + added_.size());
    auto unmoved = entries.begin() + static_cast<std::ptrdiff_t>(oldSize);
    auto to = entries.end();
    for (auto entry = added_.crbegin(); entry != added_.crend(); ++entry) {
        auto from = std::upper_bound(entries.begin(), unmoved, *entry, byCode);
        to = std::move_backward(from, unmoved, to);
        *--to = *entry;
        unmoved = from;
    }
    added_.clear();
}

void CodeMappingList::clear() {
    added_.clear();
    if (entries_.use_count() > 1)
        entries_ = util::make_counted<std::vector<CodeMapping>>();
    else
        entries_->clear();
}

std::vector<CodeMapping>& CodeMappingList::unshared() const {
    if (entries_.use_count() > 1) entries_ = util::make_counted<std::vector<CodeMapping>>(*entries_);
    return *entries_;
}

// ---------------------------------------------------------------------------
// CmapSubtable

namespace {

constexpr uint16_t macintoshPlatform = 1;
constexpr uint16_t variationSequencesFormat = 14;

}  // namespace

CmapSubtable::CmapSubtable(FontFile* font, uint16_t platformID, uint16_t encodingID, uint32_t language)
    : font_(font), platformID_(platformID), encodingID_(encodingID), language_(language) {}

CmapSubtable::~CmapSubtable() = default;

// Formats 0 to 6 have a 16-bit length and language; the later formats put a
// zero reserved word where the length would be and use 32-bit fields, except
// format 14, which has a 32-bit length right after the format and no
// language.
uint32_t CmapSubtable::readHeader(DataPointer& data) {
    if (data.readUInt16() == variationSequencesFormat) {
        language_ = 0;
        return data.readUInt32();
    }
    uint32_t length = data.readUInt16();
    if (length != 0) {
        language_ = data.readUInt16();
    } else {
        length = data.readUInt32();
        language_ = data.readUInt32();
    }
    if (platformID_ != macintoshPlatform && language_ != 0)
        throw Exception("Language id must be 0 for non-Macintosh platforms");
    return length;
}

// ---------------------------------------------------------------------------
// OpaqueCmapSubtable

OpaqueCmapSubtable::OpaqueCmapSubtable(FontFile* font, uint16_t platformID, uint16_t encodingID, DataPointer data)
    : CmapSubtable(font, platformID, encodingID, 0) {
    DataPointer start = data;
    uint32_t length = readHeader(data);
    format_ = DataPointer(start).readUInt16();
    bytes_ = start.readBlock(length);
}

BlockPtr OpaqueCmapSubtable::data() { return bytes_; }
bool OpaqueCmapSubtable::isMapped() const { return false; }
uint16_t OpaqueCmapSubtable::format() const { return format_; }
bool OpaqueCmapSubtable::hasMapping(uint32_t) const { return false; }
GlyphId OpaqueCmapSubtable::glyphForCode(uint32_t) const { return 0; }

uint32_t OpaqueCmapSubtable::codeForGlyph(GlyphId) const {
    throw Exception("Cannot get mapping of unknown 'cmap' subtable");
}

CodeMappingList OpaqueCmapSubtable::mappings() const {
    throw Exception("Cannot get mappings of unknown 'cmap' subtable");
}

void OpaqueCmapSubtable::clear() { throw Exception("Cannot clear unknown 'cmap' subtable"); }

void OpaqueCmapSubtable::addMapping(uint32_t, GlyphId) {
    throw Exception("Cannot add mapping for unknown 'cmap' subtable");
}

void OpaqueCmapSubtable::copyFrom(const CmapSubtable&, bool, bool) {
    throw Exception("Cannot add mapping for unknown 'cmap' subtable");
}

// ---------------------------------------------------------------------------
// MappedCmapSubtable

MappedCmapSubtable::MappedCmapSubtable(FontFile* font, uint16_t platformID, uint16_t encodingID, uint32_t language,
                                       uint32_t highestCode)
    : CmapSubtable(font, platformID, encodingID, language), highestCode_(highestCode) {}

bool MappedCmapSubtable::isMapped() const { return true; }
bool MappedCmapSubtable::hasMapping(uint32_t code) const { return mappings_.find(code) != nullptr; }

GlyphId MappedCmapSubtable::glyphForCode(uint32_t code) const {
    const CodeMapping* mapping = mappings_.find(code);
    return mapping != nullptr ? mapping->glyph : 0;
}

uint32_t MappedCmapSubtable::codeForGlyph(GlyphId glyph) const {
    auto found = std::find_if(mappings_.begin(), mappings_.end(),
                              [glyph](const CodeMapping& mapping) { return mapping.glyph == glyph; });
    return found != mappings_.end() ? found->code : 0;
}

CodeMappingList MappedCmapSubtable::mappings() const { return mappings_; }
void MappedCmapSubtable::clear() { mappings_.clear(); }
void MappedCmapSubtable::addMapping(uint32_t code, GlyphId glyph) { mappings_.set(code, glyph); }

void MappedCmapSubtable::copyFrom(const CmapSubtable& source, bool warnOnConflict, bool warnOnOverflow) {
    if (!source.isMapped()) throw Exception("Attempt to copy data from unknown 'cmap' subtable format");
    mappings_.merge(
        source.mappings(), highestCode_,
        [&](uint32_t code) {
            if (warnOnConflict) font_->warn("Different glyph indices for code " + util::shared_string(code));
        },
        [&](uint32_t code) {
            if (warnOnOverflow) font_->warn("Code " + util::shared_string(code) + " out of bounds");
        });
}

// ---------------------------------------------------------------------------
// SegmentToDeltaSubtable

namespace {

constexpr uint32_t highestBmpCode = 0xFFFF;
// 0xFFFF belongs to the final segment, which maps it to glyph 0.
constexpr uint32_t highestFormat4Code = 0xFFFE;
constexpr uint32_t highestFormat4Length = 0xFFFF;
constexpr uint32_t highestGlyph = 0xFFFF;
constexpr uint32_t format4HeaderSize = 16;

// The glyph each code gets; the first segment covering a code wins, so
// segments out of order or overlapping still map each code once. While the
// segments come in code order without overlapping, as in nearly every font,
// their mappings are simply appended. From the first segment that goes back,
// every code gets a slot: codes already mapped are then stepped over in runs,
// so that thousands of segments over the same codes cost their number, not
// their lengths.
class Format4Decoder {
public:
    explicit Format4Decoder(FontFile* font) : font_(font) {}

    void readSegments(DataPointer data);
    // The mapped codes in code order, without 0xFFFF: that code belongs to
    // the final segment.
    std::vector<CodeMapping> entries();

private:
    // Calls glyphOf(code) for every code from start to end that no segment
    // before has mapped, and maps it to the result.
    template <class GlyphOf>
    void mapSegment(uint16_t start, uint16_t end, GlyphOf glyphOf);
    template <class GlyphOf>
    void mapUnmapped(uint16_t start, uint16_t end, GlyphOf glyphOf);
    bool inOrder() const noexcept { return skip_.empty(); }
    // Gives every code its slot, with the mappings so far.
    void leaveOrder();
    // The first code from code on that is not mapped yet (0x10000 when none).
    uint32_t nextUnmapped(uint32_t code);
    void readDeltaSegment(uint16_t start, uint16_t end, uint16_t delta);
    void readArraySegment(uint16_t start, uint16_t end, uint16_t delta, DataPointer glyphs);

    FontFile* font_;
    // In code order while the segments are.
    std::vector<CodeMapping> appended_;
    // Once they are not: the glyph of each code, -1 for none.
    std::vector<int32_t> glyphs_;
    // skip_[code] is code while it is unmapped, else a later code to go on from.
    std::vector<uint32_t> skip_;
    bool anyAppended_ = false;
    CodeMapping lastAppended_{0, 0};
};

void Format4Decoder::readSegments(DataPointer data) {
    uint16_t segCount = data.readUInt16() >> 1;
    data.advance(6);
    DataPointer endCodes = data;
    DataPointer startCodes = endCodes + (2u * segCount + 2);
    DataPointer idDeltas = startCodes + 2u * segCount;
    DataPointer idRangeOffsets = idDeltas + 2u * segCount;
    for (uint16_t i = 0; i < segCount; ++i) {
        uint16_t end = endCodes.readUInt16();
        uint16_t start = startCodes.readUInt16();
        uint16_t delta = idDeltas.readUInt16();
        DataPointer rangeOffsetEntry = idRangeOffsets;
        uint16_t rangeOffset = idRangeOffsets.readUInt16();
        if (rangeOffset == 0) {
            readDeltaSegment(start, end, delta);
        } else {
            readArraySegment(start, end, delta, rangeOffsetEntry + rangeOffset);
            if (end == highestBmpCode) font_->warn("Incorrect number of segments");
        }
    }
    if (!anyAppended_ || !(lastAppended_ == CodeMapping{highestBmpCode, 0}))
        throw Exception("Last segment subtable segment should map 0xFFFF to 0");
}

template <class GlyphOf>
void Format4Decoder::mapSegment(uint16_t start, uint16_t end, GlyphOf glyphOf) {
    if (start > end) return;
    if (inOrder() && anyAppended_ && start <= lastAppended_.code) leaveOrder();
    if (inOrder()) {
        for (uint32_t code = start; code <= end; ++code) appended_.emplace_back(code, glyphOf(code));
    } else {
        mapUnmapped(start, end, glyphOf);
    }
    anyAppended_ = true;
    lastAppended_ = CodeMapping{end, glyphOf(end)};
}

template <class GlyphOf>
void Format4Decoder::mapUnmapped(uint16_t start, uint16_t end, GlyphOf glyphOf) {
    for (uint32_t code = nextUnmapped(start); code <= end; code = nextUnmapped(code + 1)) {
        glyphs_[code] = glyphOf(code);
        skip_[code] = code + 1;
    }
}

void Format4Decoder::leaveOrder() {
    glyphs_.assign(highestBmpCode + 1, -1);
    skip_.resize(highestBmpCode + 2);
    for (uint32_t code = 0; code < skip_.size(); ++code) skip_[code] = code;
    for (const CodeMapping& mapping : appended_) {
        glyphs_[mapping.code] = mapping.glyph;
        skip_[mapping.code] = mapping.code + 1;
    }
    appended_.clear();
}

uint32_t Format4Decoder::nextUnmapped(uint32_t code) {
    uint32_t found = code;
    while (skip_[found] != found) found = skip_[found];
    // Every code passed on the way now leads straight to the one found.
    while (skip_[code] != found) code = std::exchange(skip_[code], found);
    return found;
}

void Format4Decoder::readDeltaSegment(uint16_t start, uint16_t end, uint16_t delta) {
    mapSegment(start, end, [delta](uint32_t code) { return static_cast<GlyphId>(code + delta); });
}

void Format4Decoder::readArraySegment(uint16_t start, uint16_t end, uint16_t delta, DataPointer glyphs) {
    if (start > end) return;
    // A glyph array cut short fails at its first missing glyph, whether or
    // not an earlier segment has mapped that code.
    uint32_t length = glyphs.block()->length();
    uint32_t available = glyphs.offset() < length ? (length - glyphs.offset()) / 2 : 0;
    if (available <= uint32_t(end - start)) (glyphs + 2 * available).readUInt16();
    mapSegment(start, end, [&](uint32_t code) {
        uint16_t glyph = (glyphs + 2 * (code - start)).readUInt16();
        return glyph == 0 ? GlyphId(0) : static_cast<GlyphId>(glyph + delta);
    });
}

std::vector<CodeMapping> Format4Decoder::entries() {
    if (inOrder()) {
        if (!appended_.empty() && appended_.back().code == highestBmpCode) appended_.pop_back();
        return std::move(appended_);
    }
    std::vector<CodeMapping> result;
    for (uint32_t code = 0; code < highestBmpCode; ++code)
        if (glyphs_[code] >= 0) result.emplace_back(code, static_cast<GlyphId>(glyphs_[code]));
    return result;
}

// A run of entries [first, last) written either with one glyph delta or
// through the glyph array.
struct Segment {
    size_t first;
    size_t last;
    bool delta;
};

bool glyphFollows(const CodeMapping& previous, const CodeMapping& next) {
    return previous.glyph != highestGlyph && next.glyph == previous.glyph + 1;
}

// Short glyph runs stay in the glyph array: a delta segment of its own costs
// 8 bytes, which only a run of more than 4 glyphs (or more than 8 when it
// also splits the segment before it) saves.
void segmentCodeRun(const std::vector<CodeMapping>& entries, size_t first, size_t last,
                    std::vector<Segment>& segments) {
    size_t segmentStart = first;
    size_t runStart = first;
    while (true) {
        size_t runEnd = runStart + 1;
        while (runEnd < last && glyphFollows(entries[runEnd - 1], entries[runEnd])) ++runEnd;
        size_t runLength = runEnd - runStart;
        bool opensSegment = runStart == segmentStart;
        if (runEnd == last) {
            if (opensSegment) {
                segments.push_back({segmentStart, last, true});
            } else if (runLength > 4) {
                segments.push_back({segmentStart, runStart, false});
                segments.push_back({runStart, last, true});
            } else {
                segments.push_back({segmentStart, last, false});
            }
            return;
        }
        if (opensSegment && runLength > 4) {
            segments.push_back({segmentStart, runEnd, true});
            segmentStart = runEnd;
        } else if (!opensSegment && runLength > 8) {
            segments.push_back({segmentStart, runStart, false});
            segments.push_back({runStart, runEnd, true});
            segmentStart = runEnd;
        }
        runStart = runEnd;
    }
}

std::vector<Segment> segmentEntries(const std::vector<CodeMapping>& entries) {
    std::vector<Segment> segments;
    size_t first = 0;
    while (first < entries.size()) {
        size_t last = first + 1;
        while (last < entries.size() && entries[last].code == entries[last - 1].code + 1) ++last;
        segmentCodeRun(entries, first, last, segments);
        first = last;
    }
    return segments;
}

uint32_t largestPowerOfTwoAtMost(uint32_t value) {
    uint32_t power = 1;
    while (power * 2 <= value) power *= 2;
    return power;
}

uint16_t exponentOf(uint32_t power) {
    uint16_t exponent = 0;
    while ((1u << exponent) < power) ++exponent;
    return exponent;
}

void checkFormat4Codes(const std::vector<CodeMapping>& entries) {
    if (entries.empty()) return;
    uint32_t highest = entries[entries.size() - 1].code;
    if (highest > highestFormat4Code)
        throw Exception("Code " + util::shared_string(highest) + " cannot be written to a 'cmap' subtable of format 4");
}

// The length field, and with it every offset inside, has 16 bits.
uint32_t format4Length(const std::vector<Segment>& segments) {
    uint32_t segCount = static_cast<uint32_t>(segments.size()) + 1;
    uint32_t arrayGlyphs = 0;
    for (const Segment& segment : segments)
        if (!segment.delta) arrayGlyphs += static_cast<uint32_t>(segment.last - segment.first);
    uint32_t length = format4HeaderSize + 8 * segCount + 2 * arrayGlyphs;
    if (length > highestFormat4Length)
        throw Exception("'cmap' subtable of format 4 would be " + util::shared_string(length) +
                        " bytes long, more than 65535");
    return length;
}

void writeSearchFields(DataWriter& writer, uint32_t segCount) {
    uint32_t searchRange = 2 * largestPowerOfTwoAtMost(segCount);
    writer.writeUInt16(static_cast<uint16_t>(2 * segCount));
    writer.writeUInt16(static_cast<uint16_t>(searchRange));
    writer.writeUInt16(exponentOf(searchRange / 2));
    writer.writeUInt16(static_cast<uint16_t>(2 * segCount - searchRange));
}

// The four segment arrays, each closed by the final segment, then the glyphs
// of the array segments.
void writeSegments(DataWriter& writer, const std::vector<CodeMapping>& entries, const std::vector<Segment>& segments) {
    for (const Segment& segment : segments) writer.writeUInt16(static_cast<uint16_t>(entries[segment.last - 1].code));
    writer.writeUInt16(highestBmpCode);
    writer.writeUInt16(0);
    for (const Segment& segment : segments) writer.writeUInt16(static_cast<uint16_t>(entries[segment.first].code));
    writer.writeUInt16(highestBmpCode);
    for (const Segment& segment : segments) {
        const CodeMapping& first = entries[segment.first];
        writer.writeUInt16(segment.delta ? static_cast<uint16_t>(first.glyph - first.code) : 0);
    }
    writer.writeUInt16(1);
    // Each offset counts from its own idRangeOffset entry, past the entries
    // that follow it, to the segment's first glyph in the glyph array.
    uint32_t entriesToArray = static_cast<uint32_t>(segments.size()) + 1;
    uint32_t glyphsBefore = 0;
    for (const Segment& segment : segments) {
        writer.writeUInt16(segment.delta ? 0 : static_cast<uint16_t>(2 * (entriesToArray + glyphsBefore)));
        if (!segment.delta) glyphsBefore += static_cast<uint32_t>(segment.last - segment.first);
        --entriesToArray;
    }
    writer.writeUInt16(0);
    for (const Segment& segment : segments)
        if (!segment.delta)
            for (size_t i = segment.first; i < segment.last; ++i) writer.writeUInt16(entries[i].glyph);
}

}  // namespace

SegmentToDeltaSubtable::SegmentToDeltaSubtable(FontFile* font, uint16_t platformID, uint16_t encodingID,
                                               uint32_t language)
    : MappedCmapSubtable(font, platformID, encodingID, language, highestFormat4Code) {}

SegmentToDeltaSubtable::SegmentToDeltaSubtable(FontFile* font, uint16_t platformID, uint16_t encodingID,
                                               DataPointer data)
    : MappedCmapSubtable(font, platformID, encodingID, 0, highestFormat4Code) {
    ErrorContext context("Extracting segment to delta mapping table");
    readHeader(data);
    Format4Decoder decoder(font);
    decoder.readSegments(data);
    mappings_ = CodeMappingList(decoder.entries());
}

uint16_t SegmentToDeltaSubtable::format() const { return 4; }

BlockPtr SegmentToDeltaSubtable::data() {
    const std::vector<CodeMapping>& entries = mappings_.entries();
    checkFormat4Codes(entries);
    std::vector<Segment> segments = segmentEntries(entries);
    uint32_t length = format4Length(segments);
    BlockPtr block = util::make_counted<MemoryBlock>();
    block->reserve(length);
    DataWriter writer(block);
    writer.writeUInt16(4);
    writer.writeUInt16(static_cast<uint16_t>(length));
    writer.writeUInt16(static_cast<uint16_t>(language_));
    writeSearchFields(writer, static_cast<uint32_t>(segments.size()) + 1);
    writeSegments(writer, entries, segments);
    return block;
}

// ---------------------------------------------------------------------------
// SegmentCoverageSubtable

namespace {

constexpr uint32_t highestFullCode = 0xFFFFFFFF;
// Each code of a group becomes an entry of its own, so codes past the last
// Unicode code point would let a few damaged groups claim billions of
// entries; no character has such a code.
constexpr uint32_t highestUnicodeCode = 0x10FFFF;

}  // namespace

SegmentCoverageSubtable::SegmentCoverageSubtable(FontFile* font, uint16_t platformID, uint16_t encodingID,
                                                 uint32_t language)
    : MappedCmapSubtable(font, platformID, encodingID, language, highestFullCode) {}

SegmentCoverageSubtable::SegmentCoverageSubtable(FontFile* font, uint16_t platformID, uint16_t encodingID,
                                                 DataPointer data)
    : MappedCmapSubtable(font, platformID, encodingID, 0, highestFullCode) {
    ErrorContext context("Extracting segment coverage mapping table");
    readHeader(data);
    uint32_t numGroups = data.readUInt32();
    std::vector<CodeMapping> entries;
    uint32_t previousEnd = 0;
    for (uint32_t group = 0; group < numGroups; ++group) {
        uint32_t start = data.readUInt32();
        uint32_t end = data.readUInt32();
        uint32_t startGlyph = data.readUInt32();
        if (group > 0 && start <= previousEnd) throw Exception("Overlapping cmap subtable format 12 groups");
        previousEnd = end;
        for (uint64_t code = start; code <= end; ++code) {
            if (code > highestUnicodeCode)
                throw Exception("Code " + util::shared_string(static_cast<uint32_t>(code)) + " too high");
            uint64_t glyph = startGlyph + (code - start);
            if (glyph > highestGlyph)
                throw Exception("Glyph index " + util::shared_string(static_cast<uint32_t>(glyph)) + " too high");
            entries.emplace_back(static_cast<uint32_t>(code), static_cast<GlyphId>(glyph));
        }
    }
    mappings_ = CodeMappingList(std::move(entries));
}

uint16_t SegmentCoverageSubtable::format() const { return 12; }

BlockPtr SegmentCoverageSubtable::data() {
    BlockPtr block = util::make_counted<MemoryBlock>();
    DataWriter writer(block);
    writer.writeUInt16(12);
    writer.writeUInt16(0);
    DataWriter lengthField = writer;
    writer.writeUInt32(0);
    writer.writeUInt32(language_);
    DataWriter numGroupsField = writer;
    writer.writeUInt32(0);
    const std::vector<CodeMapping>& entries = mappings_.entries();
    uint32_t numGroups = 0;
    size_t first = 0;
    while (first < entries.size()) {
        size_t last = first + 1;
        while (last < entries.size() && entries[last].code == entries[last - 1].code + 1 &&
               glyphFollows(entries[last - 1], entries[last]))
            ++last;
        writer.writeUInt32(entries[first].code);
        writer.writeUInt32(entries[last - 1].code);
        writer.writeUInt32(entries[first].glyph);
        ++numGroups;
        first = last;
    }
    lengthField.writeUInt32(block->length());
    numGroupsField.writeUInt32(numGroups);
    return block;
}

}  // namespace OpenType
