/*
 * Reads code point ranges with their shaping tags, one per data line, and tells on which side of a
 * range a code point lies. parseRange moves a single cursor from left to right, so the order of
 * its calls mirrors the line format.
 */
#include "tool/unicode_ranges.h"

#include "tool/data_file.h"

namespace {

// "FIRST[-LAST] SCRIPT LANGUAGE [FEATURE ...]" or "FIRST[-LAST] //comment";
// each separator is exactly one character of any kind.
util::counted_ptr<UnicodeRange> parseRange(DataLine& line) {
    uint32_t first = line.hexNumber();
    // Without "-LAST" the range covers a single code point.
    uint32_t last = first;
    if (line.nextIs('-')) {
        line.advance();
        last = line.hexNumber();
    }
    line.advance();
    if (line.nextIs('/'))
        return util::make_counted<UnicodeRange>(first, last, OpenType::Tag(), OpenType::Tag(),
                                                std::vector<OpenType::Tag>());
    OpenType::Tag script = line.tag();
    line.advance();
    OpenType::Tag language = line.tag();
    line.advance();
    std::vector<OpenType::Tag> features;
    while (!line.atEnd()) {
        features.push_back(line.tag());
        line.advance();
    }
    return util::make_counted<UnicodeRange>(first, last, script, language, std::move(features));
}

}  // namespace

// Both ends belong to the range: for 0041-005A, 0x5A gives 0 and 0x5B gives 1.
int UnicodeRange::compare(uint32_t codePoint) const {
    if (codePoint < first_) return -1;
    return codePoint > last_ ? 1 : 0;
}

UnicodeRangeList UnicodeRangeList::read(const util::shared_string& fileName) {
    UnicodeRangeList list;
    readDataFile(fileName, [&list](DataLine& line) { list.ranges_.push_back(parseRange(line)); });
    return list;
}
