/*
 * Decodes the GSUB single, multiple, alternate and ligature substitutions, applies them to a glyph
 * string, and encodes multiple substitutions back into subtables. Constructors read the leading
 * coverage first, then the records, and throw when counts disagree or a listed substitute is not
 * in the font. CoveredSubstitution::apply() turns the current glyph into a coverage index and
 * passes it to the substitute() of the concrete class, which must move current on itself. The
 * encoder splits a map of sequences over as many subtables as 16-bit offsets call for.
 */
#include "opentype/gsub/gsub_lookups.h"

#include <iterator>

#include "opentype/core/exception.h"
#include "opentype/layout/alternate_selector.h"
#include "opentype/layout/layout_font.h"
#include "opentype/layout/record_reading.h"
#include "opentype/layout/shared_structures.h"

namespace OpenType {

namespace {

using Iterator = GlyphString::Iterator;

// Reads the format word again and the coverage whose offset follows it;
// data is left after the offset.
CoveragePtr readLeadingCoverage(DataPointer& data, LayoutFont* font) {
    // The coverage offset counts from the format word, so the start is kept before data moves.
    DataPointer subtable = data;
    data.advance(2);  // format
    return readCoverage(subtable + data.readUInt16(), font);
}

void checkRecordCount(uint32_t count, const Coverage& coverage, const char* message) {
    if (count != coverage.glyphCount()) throw Exception(message);
}

// The first of glyphs that the font lacks.
std::optional<GlyphId> firstMissing(const std::vector<GlyphId>& glyphs, uint16_t numGlyphs) {
    for (GlyphId glyph : glyphs)
        if (glyph >= numGlyphs) return glyph;
    return std::nullopt;
}

[[noreturn]] void throwMissing(GlyphId glyph) {
    throw Exception("Invalid glyph index: " + util::shared_string(uint32_t(glyph)));
}

// For lists that are not shared: throws at once, where the shared ones record the missing glyph
// and are checked later.
void checkGlyphs(const std::vector<GlyphId>& glyphs, uint16_t numGlyphs) {
    if (std::optional<GlyphId> missing = firstMissing(glyphs, numGlyphs)) throwMissing(*missing);
}

// Reports the first missing glyph of the shared items in their order, as
// checking each glyph of each in turn would; an item named many times costs
// a look at what its decoding found.
template <class Items>
void checkSharedGlyphs(const Items& items) {
    for (const auto& item : items)
        if (item->missing) throwMissing(*item->missing);
}

// Does not throw for a glyph the font lacks but records it in missing, so that a caller can check
// its counts first and a list shared by several offsets is scanned only once.
SubstituteGlyphs readSubstituteGlyphs(DataPointer& data, uint32_t count, uint16_t numGlyphs) {
    SubstituteGlyphs read;
    read.glyphs = readUInt16Array(data, count);
    read.missing = firstMissing(read.glyphs, numGlyphs);
    return read;
}

// The sets of glyphs of multiple and alternate substitution, one per covered
// glyph, each a counted list of glyphs below the font's glyph count.
std::vector<SubstituteGlyphsPtr> readGlyphSets(DataPointer& data, const DataPointer& subtable, const Coverage& coverage,
                                               LayoutFont* font, const char* countMessage) {
    uint16_t numGlyphs = font->numGlyphs();
    uint16_t count = data.readUInt16();
    // The offsets count from subtable, while data stands at the offset array. The reader gets its
    // own pointer, so reading a set does not disturb data.
    auto sets = readSharedOffsets<const SubstituteGlyphs>(data, subtable, count, [numGlyphs](DataPointer set) {
        uint16_t glyphCount = set.readUInt16();
        return util::make_counted<SubstituteGlyphs>(readSubstituteGlyphs(set, glyphCount, numGlyphs));
    });
    // Comes before the glyph check, so a subtable with both faults is reported by its count.
    checkRecordCount(count, coverage, countMessage);
    checkSharedGlyphs(sets);
    return sets;
}

util::counted_ptr<LigatureSubstitution::Ligature> readLigature(DataPointer data, uint16_t numGlyphs) {
    auto ligature = util::make_counted<LigatureSubstitution::Ligature>();
    ligature->glyph = data.readUInt16();
    uint16_t componentCount = data.readUInt16();
    // The count includes the covered glyph, which the ligature does not store: a ligature of three
    // glyphs keeps two components. Counts of 0 and 1 both leave the list empty, and taking 1 from
    // 0 would wrap around to a huge count.
    if (componentCount > 1) ligature->components = readSubstituteGlyphs(data, componentCount - 1u, numGlyphs);
    return ligature;
}

util::counted_ptr<LigatureSubstitution::LigatureSet> readLigatureSet(DataPointer set, uint16_t numGlyphs) {
    auto read = util::make_counted<LigatureSubstitution::LigatureSet>();
    // A second pointer walks the offsets, as set must stay at the start they count from.
    DataPointer records = set;
    uint16_t count = records.readUInt16();
    read->ligatures = readSharedOffsets<const LigatureSubstitution::Ligature>(
        records, set, count, [numGlyphs](DataPointer ligature) { return readLigature(ligature, numGlyphs); }, 0,
        RecordCount{2, 1});
    // Lifts the first missing component up to the set, so the check at the end looks at sets
    // alone. Without the break, a later ligature with no missing glyph would clear it again.
    for (const auto& ligature : read->ligatures) {
        read->missing = ligature->components.missing;
        if (read->missing) break;
    }
    return read;
}

// Whether the components follow the covered glyph at position, each the next
// glyph that the flag does not ignore and none at last; after is then the
// position past the last of them.
bool matchComponents(const std::vector<GlyphId>& components, Iterator position, const Iterator& last, Iterator& after) {
    // With components 20 and 30, the string 10 20 30 40 and position on 10, both match and after
    // ends up on 40. Position is a copy, so a failed match leaves the caller's place as it was and
    // after unset.
    for (GlyphId component : components) {
        ++position;
        if (position == last || position->glyphId() != component) return false;
    }
    after = ++position;
    return true;
}

}  // namespace

// The steps all substitutions share. The index is held against recordCount() because a coverage
// may give one past the records; such a glyph counts as not covered. On a miss current moves on
// here, on a hit substitute() has to do it, or the same glyph would be visited again.
bool CoveredSubstitution::apply(Iterator, Iterator& current, Iterator last, Iterator, AlternateSelector& selector) {
    uint16_t index = 0;
    if (coverage_->find(current->glyphId(), &index) && index < recordCount())
        return substitute(index, current, last, selector);
    ++current;
    return false;
}

SingleSubstitutionFormat1::SingleSubstitutionFormat1(DataPointer data, LayoutFont* font) {
    ErrorContext context("Reading single substitution format 1 table");
    coverage_ = readLeadingCoverage(data, font);
    delta_ = data.readInt16();
    // Summed in 32 bits, so a result above 65535 is seen as too large instead of wrapping. With
    // last glyph 500, delta 20 and a font of 510 glyphs, 520 is out of range and the subtable is
    // refused.
    int32_t lastResult = int32_t(coverage_->lastGlyph()) + delta_;
    uint16_t numGlyphs = font->numGlyphs();
    if (lastResult >= numGlyphs) {
        throw Exception("Resulting glyph ids out of range: " + util::shared_string(uint32_t(coverage_->lastGlyph())) +
                        " + " + util::shared_string(int32_t(delta_)) +
                        " >= " + util::shared_string(uint32_t(numGlyphs)));
    }
}

// The delta serves every covered glyph.
uint32_t SingleSubstitutionFormat1::recordCount() const { return 0x10000; }

bool SingleSubstitutionFormat1::substitute(uint16_t, Iterator& current, Iterator, AlternateSelector&) {
    // The cast brings the sum back to 16 bits: glyph 5 with delta -2 becomes glyph 3.
    current.string()->replaceGlyph(current, static_cast<GlyphId>(current->glyphId() + delta_));
    ++current;
    return true;
}

SingleSubstitutionFormat2::SingleSubstitutionFormat2(DataPointer data, LayoutFont* font) {
    ErrorContext context("Reading single substitution format 2 table");
    coverage_ = readLeadingCoverage(data, font);
    substitutes_ = readCountedUInt16Array(data);
    // With as many substitutes as covered glyphs, the coverage index picks the substitute
    // directly.
    checkRecordCount(static_cast<uint32_t>(substitutes_.size()), *coverage_, "Invalid number of glyphs");
    checkGlyphs(substitutes_, font->numGlyphs());
}

uint32_t SingleSubstitutionFormat2::recordCount() const { return static_cast<uint32_t>(substitutes_.size()); }

bool SingleSubstitutionFormat2::substitute(uint16_t index, Iterator& current, Iterator, AlternateSelector&) {
    current.string()->replaceGlyph(current, substitutes_[index]);
    ++current;
    return true;
}

MultipleSubstitution::MultipleSubstitution(DataPointer data, LayoutFont* font) {
    ErrorContext context("Reading multiple substitution format 1 table");
    DataPointer subtable = data;
    coverage_ = readLeadingCoverage(data, font);
    sequences_ = readGlyphSets(data, subtable, *coverage_, font, "Invalid number of glyphs");
}

uint32_t MultipleSubstitution::recordCount() const { return static_cast<uint32_t>(sequences_.size()); }

bool MultipleSubstitution::substitute(uint16_t index, Iterator& current, Iterator, AlternateSelector&) {
    // The glyphs inserted are not visited again, and an empty sequence
    // deletes the element at current: the next position is taken first.
    Iterator next = current;
    ++next;
    // When one glyph becomes three, current still goes straight to the glyph that followed the
    // original.
    current.string()->substituteMultiple(current, sequences_[index]->glyphs);
    current = next;
    return true;
}

AlternateSubstitution::AlternateSubstitution(DataPointer data, LayoutFont* font) {
    ErrorContext context("Reading alternate substitution format 1 table");
    DataPointer subtable = data;
    coverage_ = readLeadingCoverage(data, font);
    alternateSets_ = readGlyphSets(data, subtable, *coverage_, font, "Invalid number of input glyphs");
}

uint32_t AlternateSubstitution::recordCount() const { return static_cast<uint32_t>(alternateSets_.size()); }

bool AlternateSubstitution::substitute(uint16_t index, Iterator& current, Iterator, AlternateSelector& selector) {
    const std::vector<GlyphId>& alternates = alternateSets_[index]->glyphs;
    uint16_t count = static_cast<uint16_t>(alternates.size());
    // A negative choice keeps the glyph and reports that nothing was applied. With three
    // alternates, 0 to 2 replace the glyph and 3 throws; with an empty set, 0 already throws.
    int choice = selector.chooseAlternate(current->glyphId(), count);
    if (choice >= count) {
        throw Exception("Alternate index " + util::shared_string(int32_t(choice)) + " out of bounds for " +
                        util::shared_string(uint32_t(count)) + " alternates");
    }
    if (choice >= 0) current.string()->replaceGlyph(current, alternates[choice]);
    ++current;
    return choice >= 0;
}

LigatureSubstitution::LigatureSubstitution(DataPointer data, LayoutFont* font) {
    ErrorContext context("Reading ligature substitution format 1 table");
    DataPointer subtable = data;
    coverage_ = readLeadingCoverage(data, font);
    uint16_t numGlyphs = font->numGlyphs();
    uint16_t count = data.readUInt16();
    ligatureSets_ = readSharedOffsets<const LigatureSet>(
        data, subtable, count, [numGlyphs](DataPointer set) { return readLigatureSet(set, numGlyphs); });
    checkRecordCount(count, *coverage_, "Invalid number of ligatures");
    checkSharedGlyphs(ligatureSets_);
}

uint32_t LigatureSubstitution::recordCount() const { return static_cast<uint32_t>(ligatureSets_.size()); }

bool LigatureSubstitution::substitute(uint16_t index, Iterator& current, Iterator last, AlternateSelector&) {
    // Tried in file order and the first match wins, so a ligature of f f i takes effect only when
    // it is listed ahead of one of f f.
    for (const util::counted_ptr<const Ligature>& ligature : ligatureSets_[index]->ligatures) {
        Iterator after;
        if (matchComponents(ligature->components.glyphs, current, last, after)) {
            // Joining changes the string, so current is taken anew from the result before stepping
            // past the ligature.
            current = current.string()->ligate(current, after, ligature->glyph);
            ++current;
            return true;
        }
    }
    ++current;
    return false;
}

namespace {

// The subtable's header and the coverage's.
constexpr uint32_t multipleSubstitutionFixedSize = 10;

// A sequence offset, the sequence and a coverage entry.
uint32_t multipleSubstitutionGlyphSize(const std::vector<GlyphId>& sequence) {
    // The last 2 is the count that heads the sequence. A sequence of three glyphs adds 6 + 6 = 12
    // bytes.
    return 2 + 2 + 2 + 2 * static_cast<uint32_t>(sequence.size());
}

using SequenceMap = std::map<GlyphId, std::vector<GlyphId>>;

// Writes one subtable for the glyphs from first up to last: header, sequence offsets, sequences,
// then the coverage. Since offsets precede what they point to, they are computed from the sequence
// sizes before the sequences are written.
BlockPtr encodeMultipleSubstitution(SequenceMap::const_iterator first, SequenceMap::const_iterator last) {
    auto block = util::make_counted<MemoryBlock>();
    DataWriter writer(block);
    auto count = static_cast<uint16_t>(std::distance(first, last));
    // The first sequence follows the 6 header bytes and the offset array. For one glyph with two
    // substitutes it lies at 8, takes 6 bytes and puts the coverage at 14; the coverage takes
    // another 6, which makes 20 in all, as the size functions add up.
    uint32_t offset = 6 + 2 * count;
    writer.writeUInt16(1);
    uint32_t coverageOffset = offset;
    for (auto each = first; each != last; ++each) coverageOffset += 2 + 2 * uint32_t(each->second.size());
    writer.writeUInt16(static_cast<uint16_t>(coverageOffset));
    writer.writeUInt16(count);
    for (auto each = first; each != last; ++each) {
        writer.writeUInt16(static_cast<uint16_t>(offset));
        offset += 2 + 2 * uint32_t(each->second.size());
    }
    for (auto each = first; each != last; ++each) {
        writer.writeUInt16(static_cast<uint16_t>(each->second.size()));
        for (GlyphId glyph : each->second) writer.writeUInt16(glyph);
    }
    // Coverage format 1, a plain list of glyphs.
    writer.writeUInt16(1);
    writer.writeUInt16(count);
    // The map runs in ascending glyph order, which this coverage format needs, and in the same
    // order as the sequences, so that coverage index n finds sequence n.
    for (auto each = first; each != last; ++each) writer.writeUInt16(each->first);
    return block;
}

}  // namespace

// Fills each subtable with as many glyphs as fit, in map order, and starts another when the next
// would not. Sequences of four glyphs add 14 bytes each, so 4680 of them reach 65530 bytes and the
// next opens a new subtable. An empty map gives no subtables.
std::vector<BlockPtr> encodeMultipleSubstitution(const SequenceMap& sequences) {
    std::vector<BlockPtr> subtables;
    auto first = sequences.begin();
    uint32_t size = multipleSubstitutionFixedSize;
    for (auto each = sequences.begin(); each != sequences.end(); ++each) {
        uint32_t added = multipleSubstitutionGlyphSize(each->second);
        // The coverage offset, the last one written, must stay below 2^16.
        if (size + added > UINT16_MAX && each != first) {
            // The glyph at each is left out and opens the next subtable; its size is added below,
            // after the reset. Asking that each differs from first keeps an empty range from being
            // written.
            subtables.push_back(encodeMultipleSubstitution(first, each));
            first = each;
            size = multipleSubstitutionFixedSize;
        }
        size += added;
    }
    // The loop writes a subtable only when another glyph overflows it, so the last one is still
    // pending here.
    if (first != sequences.end()) subtables.push_back(encodeMultipleSubstitution(first, sequences.end()));
    return subtables;
}

}  // namespace OpenType
