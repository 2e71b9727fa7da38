#include "opentype/layout/coverage.h"

#include <algorithm>
#include <map>
#include <utility>

#include "opentype/core/exception.h"
#include "opentype/layout/layout_font.h"
#include "opentype/layout/shared_structures.h"

namespace OpenType {

namespace {

void checkInRange(GlyphId lastGlyph, uint16_t numGlyphs) {
    if (lastGlyph >= numGlyphs) {
        throw Exception("Coverage table glyphs are out of range: glyph " + util::shared_string(uint32_t(lastGlyph)) +
                        " does not exist");
    }
}

// A table out of order is reported once it has been read whole, so that one
// that then fails is not reported twice.
void reportDisorder(const util::shared_string& disorder, const char* reading, FontFile* report) {
    if (disorder.empty()) return;
    auto warning = util::make_counted<Exception>(disorder);
    warning->addMessage(reading);
    report->warning(warning);
}

util::shared_string rangeText(const CoverageFormat2::Range& range) {
    return util::decimal(range.start) + " to " + util::decimal(range.end);
}

// Sorted ranges that give each glyph the index of the first of entries (in
// file order) that covers it. Each entry fills the gaps that the entries
// before it left, so the result has at most about twice as many ranges.
std::vector<CoverageFormat2::Range> firstCoveringRanges(const std::vector<CoverageFormat2::Range>& entries) {
    std::map<uint32_t, CoverageFormat2::Range> covered;  // by start
    for (const CoverageFormat2::Range& entry : entries) {
        uint32_t from = entry.start;
        auto after = covered.upper_bound(from);
        if (after != covered.begin() && std::prev(after)->second.end >= from) from = std::prev(after)->second.end + 1u;
        while (from <= entry.end) {
            auto next = covered.lower_bound(from);
            bool blocked = next != covered.end() && next->first <= entry.end;
            if (!blocked || next->first > from) {
                uint32_t to = blocked ? next->first - 1u : entry.end;
                auto index = static_cast<uint16_t>(entry.startCoverageIndex + (from - entry.start));
                covered.emplace(from, CoverageFormat2::Range{GlyphId(from), GlyphId(to), index});
            }
            if (!blocked) break;
            from = next->second.end + 1u;
        }
    }
    std::vector<CoverageFormat2::Range> ranges;
    ranges.reserve(covered.size());
    for (const auto& [start, range] : covered) ranges.push_back(range);
    return ranges;
}

}  // namespace

Coverage::~Coverage() = default;

CoverageFormat1::CoverageFormat1(DataPointer data, uint16_t numGlyphs, FontFile* disorderReport) {
    data.advance(2);  // format
    uint16_t glyphCount = data.readUInt16();
    glyphs_.reserve(glyphCount);
    util::shared_string disorder;
    for (uint16_t i = 0; i < glyphCount; ++i) {
        GlyphId glyph = data.readUInt16();
        if (disorder.empty() && !glyphs_.empty() && glyph <= glyphs_.back()) {
            disorder = "Coverage table glyphs are not in increasing order: " + util::decimal(glyphs_.back()) +
                       " comes before " + util::decimal(glyph);
            if (disorderReport == nullptr) throw Exception(disorder);
        }
        glyphs_.push_back(glyph);
    }
    entryCount_ = glyphCount;
    if (!disorder.empty()) sortFirstEntries();
    // The list is increasing now, so its last glyph is the largest.
    if (!glyphs_.empty()) checkInRange(glyphs_.back(), numGlyphs);
    reportDisorder(disorder, "Each glyph takes the coverage index of its first entry", disorderReport);
}

void CoverageFormat1::sortFirstEntries() {
    std::vector<std::pair<GlyphId, uint16_t>> entries;
    entries.reserve(glyphs_.size());
    for (size_t i = 0; i < glyphs_.size(); ++i) entries.emplace_back(glyphs_[i], static_cast<uint16_t>(i));
    auto byGlyph = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(entries.begin(), entries.end(), byGlyph);
    // Stable, so the first of equal glyphs is the first entry.
    auto sameGlyph = [](const auto& a, const auto& b) { return a.first == b.first; };
    entries.erase(std::unique(entries.begin(), entries.end(), sameGlyph), entries.end());
    glyphs_.clear();
    for (const auto& [glyph, index] : entries) {
        glyphs_.push_back(glyph);
        indices_.push_back(index);
    }
}

bool CoverageFormat1::find(GlyphId glyph, uint16_t* index) const {
    // Most glyphs a pass asks about lie outside the few a subtable covers.
    if (glyphs_.empty() || glyph < glyphs_.front() || glyph > glyphs_.back()) return false;
    auto found = std::lower_bound(glyphs_.begin(), glyphs_.end(), glyph);
    if (found == glyphs_.end() || *found != glyph) return false;
    auto position = static_cast<uint16_t>(found - glyphs_.begin());
    if (index != nullptr) *index = indices_.empty() ? position : indices_[position];
    return true;
}

// The entries of the file: subtables hold one record per entry.
uint32_t CoverageFormat1::glyphCount() const { return entryCount_; }

GlyphId CoverageFormat1::lastGlyph() const { return glyphs_.empty() ? 0 : glyphs_.back(); }

CoverageFormat2::CoverageFormat2(DataPointer data, uint16_t numGlyphs, FontFile* disorderReport) {
    data.advance(2);  // format
    uint16_t rangeCount = data.readUInt16();
    ranges_.reserve(rangeCount);
    util::shared_string disorder;
    for (uint16_t i = 0; i < rangeCount; ++i) {
        Range range;
        range.start = data.readUInt16();
        range.end = data.readUInt16();
        range.startCoverageIndex = data.readUInt16();
        if (disorder.empty() && !ranges_.empty() && range.start <= ranges_.back().end) {
            if (disorderReport == nullptr) throw Exception("Coverage table ranges should be in increasing order");
            disorder = "Coverage table ranges should be in increasing order: " + rangeText(ranges_.back()) +
                       " comes before " + rangeText(range);
        }
        glyphCount_ += uint32_t(static_cast<uint16_t>(range.end - range.start)) + 1;
        ranges_.push_back(range);
    }
    if (!disorder.empty()) ranges_ = firstCoveringRanges(ranges_);
    if (!ranges_.empty()) checkInRange(ranges_.back().end, numGlyphs);
    for (const Range& range : ranges_) {
        if (range.end < range.start) continue;
        lowest_ = std::min(lowest_, range.start);
        highest_ = std::max(highest_, range.end);
    }
    reportDisorder(disorder, "Each glyph takes the coverage index of the first range that covers it", disorderReport);
}

bool CoverageFormat2::find(GlyphId glyph, uint16_t* index) const {
    if (glyph < lowest_ || glyph > highest_) return false;
    // Written out rather than std::lower_bound: a range may end below its own
    // start, so the starts need not be sorted, and the search must still
    // follow the simple left/right rule.
    size_t low = 0;
    size_t high = ranges_.size();
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        const Range& range = ranges_[middle];
        if (glyph < range.start) {
            high = middle;
        } else if (glyph > range.end) {
            low = middle + 1;
        } else {
            if (index != nullptr) *index = static_cast<uint16_t>(glyph + range.startCoverageIndex - range.start);
            return true;
        }
    }
    return false;
}

// Counted over the ranges of the file, each modulo 65536.
uint32_t CoverageFormat2::glyphCount() const { return glyphCount_; }

GlyphId CoverageFormat2::lastGlyph() const { return ranges_.empty() ? 0 : ranges_.back().end; }

CoveragePtr readCoverage(DataPointer data, LayoutFont* font) {
    FontFile* disorderReport = font->layoutPolicy().keepsCoveragesOutOfOrder ? font : nullptr;
    return SharedStructures::decodeOnce<Coverage>(data, [font, disorderReport](DataPointer at) -> CoveragePtr {
        uint16_t format = (at + 0).readUInt16();
        switch (format) {
            case 1:
                return util::make_counted<CoverageFormat1>(at, font->numGlyphs(), disorderReport);
            case 2:
                return util::make_counted<CoverageFormat2>(at, font->numGlyphs(), disorderReport);
            default:
                throw Exception("Unknown coverage table version " + util::shared_string(uint32_t(format)));
        }
    });
}

}  // namespace OpenType
