#include "opentype/layout/lookup.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "opentype/core/limits.h"
#include "opentype/layout/coverage.h"
#include "opentype/layout/layout_font.h"
#include "opentype/layout/record_reading.h"
#include "opentype/layout/shared_structures.h"

namespace OpenType {

LookupSubtable::~LookupSubtable() = default;

Exception lookupIndexError(uint32_t index) {
    return Exception("Lookup index " + util::shared_string(index) + " out of bounds.");
}

namespace {

constexpr uint16_t useMarkFilteringSet = 0x0010;

util::shared_string kindText(uint16_t type, uint16_t format) {
    return util::shared_string(uint32_t(type)) + " subtable format " + util::shared_string(uint32_t(format));
}

}  // namespace

Lookup::Lookup(DataPointer data, LayoutFont* font, LookupList* lookups, const LookupReading& reading) : font_(font) {
    DataPointer start = data;
    type_ = data.readUInt16();
    flag_ = data.readUInt16();
    uint16_t count = data.readUInt16();
    reserveRecords(subtables_, count, data, 2);
    for (uint16_t i = 0; i < count; ++i) readSubtable(start + data.readUInt16(), lookups, reading);
    if (font_->layoutPolicy().readsMarkFilteringSets && (flag_ & useMarkFilteringSet) != 0) {
        filtersMarks_ = true;
        markFilteringSet_ = data.readUInt16();
    }
    collectLeadingCoverages();
}

void Lookup::collectLeadingCoverages() {
    for (const SubtablePtr& subtable : subtables_) {
        const Coverage* leading = subtable->leadingCoverage();
        startsAnywhere_ = startsAnywhere_ || leading == nullptr;
        if (std::find(leadingCoverages_.begin(), leadingCoverages_.end(), leading) == leadingCoverages_.end())
            leadingCoverages_.push_back(leading);
    }
}

Lookup::~Lookup() = default;

void Lookup::readSubtable(DataPointer subtable, LookupList* lookups, const LookupReading& reading) {
    uint16_t type = type_;
    uint16_t format = DataPointer(subtable).readUInt16();
    try {
        if (type == reading.extensionType && format == 1 && font_->layoutPolicy().readsExtensionLookups) {
            subtable = extended(subtable, type);
            format = DataPointer(subtable).readUInt16();
        }
        subtables_.push_back(SharedStructures::decodeOnce<LookupSubtable>(
            subtable,
            [&](DataPointer at) {
                SubtablePtr decoded = reading.factory(type, format, at, lookups, font_);
                if (!decoded) throw Exception("Unknown lookup type " + kindText(type, format));
                return decoded;
            },
            type));
    } catch (Exception& error) {
        error.addMessage("This lookup " + kindText(type, format) + " will be ignored");
        auto warning = util::make_counted<Exception>(error);
        diagnostics_.addWarning(warning);
        font_->warning(warning);
    }
}

void Lookup::repeatWarnings() const {
    diagnostics_.replayWarnings([this](const util::counted_ptr<Exception>& warning) { font_->warning(warning); });
}

// The subtable an extension subtable points to, with its type in type. An
// extension of an extension stays of the extension type, which no factory
// builds.
DataPointer Lookup::extended(DataPointer extension, uint16_t& type) {
    DataPointer data = extension;
    data.advance(2);  // format
    uint16_t extensionType = data.readUInt16();
    uint32_t offset = data.readUInt32();
    if (extendedType_ == 0) extendedType_ = extensionType;
    if (extensionType != extendedType_) {
        throw Exception("Extension subtable of lookup type " + util::shared_string(uint32_t(extensionType)) +
                        " in a lookup of type " + util::shared_string(uint32_t(extendedType_)));
    }
    type = extensionType;
    return extension + offset;
}

// Mark glyph sets are looked up when the lookup runs: GDEF is decoded on its
// first use.
LookupFlag Lookup::iteratorFlag() const {
    return filtersMarks_ ? LookupFlag(flag_, font_->markGlyphSet(markFilteringSet_)) : LookupFlag(flag_);
}

bool Lookup::firstApplyingOnly() const { return font_->layoutPolicy().firstApplyingSubtableOnly; }

void Lookup::applyAt(Iterator first, Iterator current, Iterator last, Iterator end, AlternateSelector& selector) {
    for (const SubtablePtr& subtable : subtables_) {
        current.string()->chargeSteps();
        Iterator position = current;
        bool applied = false;
        runAtDeletable(first, current, [&] { applied = subtable->apply(first, position, last, end, selector); });
        if (current == last || current == end || (applied && firstApplyingOnly())) return;
    }
}

namespace {

// Runs subtable at current; where its leading coverage shows that it cannot
// apply there, only moves current on, as apply would.
bool applySubtable(LookupSubtable& subtable, const Coverage* leading, const GlyphString::Iterator& first,
                   GlyphString::Iterator& current, const GlyphString::Iterator& end, AlternateSelector& selector) {
    if (leading != nullptr && !leading->find(current->glyphId())) {
        ++current;
        return false;
    }
    return subtable.apply(first, current, end, end, selector);
}

}  // namespace

bool Lookup::startsAt(GlyphId glyph) const {
    for (const Coverage* leading : leadingCoverages_)
        if (leading->find(glyph)) return true;
    return false;
}

// Every pass starts past the leading elements the flag ignores, a step each.
// Classic mode makes a pass per subtable and takes a step at each element;
// full mode makes one pass and takes a step per subtable it tries there.
std::optional<uint64_t> Lookup::idleSteps(const GlyphString& string, const LookupFlag& flag) const {
    if (startsAnywhere_) return std::nullopt;
    uint64_t leading = 0;
    uint64_t visited = 0;
    for (const GlyphElementPtr& element : string.elements()) {
        if (element->isIgnored(flag)) {
            if (visited == 0) ++leading;
            continue;
        }
        if (startsAt(element->glyphId())) return std::nullopt;
        ++visited;
    }
    uint64_t subtables = subtables_.size();
    if (firstApplyingOnly()) return leading + visited * subtables;
    return subtables * (leading + visited);
}

// Looking first costs about one pass, so it is done while the lookup's passes
// keep applying nowhere, as most lookups of a large font do for any one
// string, and left off after a string they applied to. Either way the string
// and its budget end the same.
void Lookup::apply(GlyphString& string, AlternateSelector& selector) {
    LookupFlag flag = iteratorFlag();
    if (checksIdleFirst_) {
        if (std::optional<uint64_t> steps = idleSteps(string, flag)) {
            string.chargeSteps(*steps);
            return;
        }
    }
    checksIdleFirst_ = !(firstApplyingOnly() ? applyFirstSubtables(string, flag, selector)
                                             : applyEachSubtable(string, flag, selector));
}

// A pass hands every subtable call the start of the string for the flag, as
// a position that backtracking can stop at. A subtable that applied may have
// deleted the first element, or turned it into one the flag ignores, so the
// start is found again after each call that applied (a step for each ignored
// element before it); one that did not apply changed nothing.
bool Lookup::applyFirstSubtables(GlyphString& string, const LookupFlag& flag, AlternateSelector& selector) {
    Iterator end = string.end(flag);
    Iterator first = string.begin(flag);
    Iterator current = first;
    bool anyApplied = false;
    while (current != end) {
        if (!applyFirstSubtable(first, current, end, selector)) continue;
        anyApplied = true;
        first = string.begin(flag);
    }
    return anyApplied;
}

bool Lookup::applyEachSubtable(GlyphString& string, const LookupFlag& flag, AlternateSelector& selector) {
    Iterator end = string.end(flag);
    bool anyApplied = false;
    for (const SubtablePtr& subtable : subtables_) {
        const Coverage* leading = subtable->leadingCoverage();
        Iterator first = string.begin(flag);
        Iterator current = first;
        while (current != end) {
            string.chargeSteps();
            if (!applySubtable(*subtable, leading, first, current, end, selector)) continue;
            anyApplied = true;
            first = string.begin(flag);
        }
    }
    return anyApplied;
}

// A subtable that does not apply changes nothing, so the next one starts
// from the same position.
bool Lookup::applyFirstSubtable(Iterator first, Iterator& current, Iterator end, AlternateSelector& selector) {
    GlyphId glyph = current->glyphId();
    for (const SubtablePtr& subtable : subtables_) {
        current.string()->chargeSteps();
        const Coverage* leading = subtable->leadingCoverage();
        if (leading != nullptr && !leading->find(glyph)) continue;
        Iterator position = current;
        if (subtable->apply(first, position, end, end, selector)) {
            current = position;
            return true;
        }
    }
    ++current;
    return false;
}

LookupList::LookupList(DataPointer data, LayoutFont* font, const LookupReading& reading) : font_(font) {
    DataPointer start = data;
    uint16_t count = data.readUInt16();
    reserveRecords(lookups_, count, data, 2);
    // Offsets that repeat share one lookup, which gives its warnings again
    // for each reference, as a copy read anew would.
    std::map<uint16_t, LookupPtr> read;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t offset = data.readUInt16();
        auto found = read.find(offset);
        if (found != read.end()) {
            lookups_.push_back(found->second);
            found->second->repeatWarnings();
            continue;
        }
        lookups_.push_back(util::make_counted<Lookup>(start + offset, font, this, reading));
        read.emplace(offset, lookups_.back());
    }
}

void LookupList::applyAt(Iterator first, Iterator current, Iterator last, Iterator end, uint16_t index,
                         AlternateSelector& selector) {
    if (index >= lookups_.size()) throw lookupIndexError(index);
    if (nestingDepth_ == limits::maxLookupNesting)
        throw Exception("Lookup index " + util::shared_string(uint32_t(index)) + " nested too deeply");
    ++nestingDepth_;
    struct Unnest {
        uint32_t& depth;
        ~Unnest() { --depth; }
    } unnest{nestingDepth_};
    lookups_[index]->applyAt(first, current, last, end, selector);
}

void LookupList::applySelected(GlyphString& string, const std::vector<uint16_t>& indices, AlternateSelector& selector) {
    for (uint16_t index : indices) lookups_[index]->apply(string, selector);
}

DeletablePosition::DeletablePosition(const GlyphString::Iterator& position)
    : position_(position),
      element_(position.element()),
      atStart_(position.position() == position.string()->elements().begin()) {
    if (!atStart_) before_ = std::prev(position.position());
}

GlyphString::Iterator DeletablePosition::now() const {
    GlyphString* string = position_.string();
    // The string's very first list position, whatever the flag.
    GlyphString::Position next = atStart_ ? string->begin(0).position() : std::next(before_);
    GlyphString::Iterator following(string, next, position_.flag());
    if (following.atEnd()) return following;
    if (following.element() == element_) return position_;
    if (following->isIgnored(position_.flag())) ++following;
    return following;
}

}  // namespace OpenType
