#ifndef TOOL_UNICODE_RANGES_H
#define TOOL_UNICODE_RANGES_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "opentype/core/tag.h"
#include "util/counted_ptr.h"
#include "util/shared_string.h"

// A range of code points to treat, with the script, language system and
// features to shape them with. A range without script has zero tags.
class UnicodeRange {
public:
    UnicodeRange(uint32_t first, uint32_t last, OpenType::Tag script, OpenType::Tag language,
                 std::vector<OpenType::Tag> features)
        : first_(first), last_(last), script_(script), language_(language), features_(std::move(features)) {}

    uint32_t first() const { return first_; }
    uint32_t last() const { return last_; }
    // -1 when codePoint lies before the range, 1 after it, 0 inside.
    int compare(uint32_t codePoint) const;

    OpenType::Tag script() const { return script_; }
    OpenType::Tag language() const { return language_; }
    const std::vector<OpenType::Tag>& features() const { return features_; }

private:
    uint32_t first_;
    uint32_t last_;
    OpenType::Tag script_;
    OpenType::Tag language_;
    std::vector<OpenType::Tag> features_;
};

// The ranges of "UnicodeRanges.txt" in file order, neither sorted nor checked.
class UnicodeRangeList {
public:
    using const_iterator = std::vector<util::counted_ptr<UnicodeRange>>::const_iterator;

    static UnicodeRangeList read(const util::shared_string& fileName);

    size_t size() const { return ranges_.size(); }
    bool empty() const { return ranges_.empty(); }
    const_iterator begin() const { return ranges_.begin(); }
    const_iterator end() const { return ranges_.end(); }

private:
    std::vector<util::counted_ptr<UnicodeRange>> ranges_;
};

#endif
