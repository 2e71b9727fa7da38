#include "tool/unicode_data.h"

#include <algorithm>
#include <array>

#include "opentype/core/exception.h"
#include "opentype/core/limits.h"
#include "tool/data_file.h"

// Fields 0 (code point), 1 (name) and 5 (decomposition) of each line; only
// the canonical and "<compat>" decompositions count, other formatting tags
// read as no decomposition at all. Most lines have none: they are dropped
// before their code point and name are read.
class UnicodeDataList::Reader {
public:
    explicit Reader(UnicodeDataList& list) : list_(list) {}

    void parseLine(DataLine& line) {
        DataLine start = line;
        line.skipFields(5);
        if (line.nextIs(';')) return;
        uint32_t firstComponent = static_cast<uint32_t>(list_.components_.size());
        bool canonical = !line.nextIs('<');
        uint32_t count = parseDecomposition(line);
        if (count == 0) return;
        uint32_t codePoint = DataLine(start).hexNumber();
        start.skipField();
        std::string_view name = start.field();
        list_.entries_.push_back({codePoint, firstComponent, count,
                                  static_cast<uint32_t>(list_.file_->offsetOf(name.data())),
                                  static_cast<uint32_t>(name.size()), canonical});
    }

private:
    // Appends the components to the list's; returns how many.
    uint32_t parseDecomposition(DataLine& line) {
        uint32_t count = 0;
        for (;;) {
            line.skipText("<compat> ");
            uint32_t component = line.hexNumber();
            if (component == 0) break;
            if (count == OpenType::limits::maxDecompositionLength) throw OpenType::Exception("Invalid file format");
            list_.components_.push_back(component);
            ++count;
            if (line.nextIs(' ')) line.advance();
        }
        return count;
    }

    UnicodeDataList& list_;
};

// The characters being expanded, outermost first; the depth limit bounds it.
struct UnicodeDataList::ExpansionPath {
    std::array<size_t, OpenType::limits::maxExpansionDepth> indices;
    size_t depth = 0;

    bool full() const { return depth == indices.size(); }
    bool holds(size_t index) const {
        return std::find(indices.begin(), indices.begin() + depth, index) != indices.begin() + depth;
    }
};

util::shared_string codePointDigits(uint32_t codePoint) {
    return util::shared_string(codePoint, 16, codePoint > 0xFFFF ? 8 : 4);
}

util::shared_string UnicodeCharacter::label() const { return "U+" + codePointDigits(codePoint_) + " " + name_; }

UnicodeDataList UnicodeDataList::read(const util::shared_string& fileName) {
    UnicodeDataList list;
    DataFile file(fileName);
    list.file_ = file.bytes();
    Reader reader(list);
    file.readLines([&reader](DataLine& line) { reader.parseLine(line); });
    // The published file is in order already.
    auto byCodePoint = [](const Entry& a, const Entry& b) { return a.codePoint < b.codePoint; };
    if (!std::is_sorted(list.entries_.begin(), list.entries_.end(), byCodePoint))
        std::stable_sort(list.entries_.begin(), list.entries_.end(), byCodePoint);
    return list;
}

UnicodeCharacter UnicodeDataList::operator[](size_t index) const {
    const Entry& entry = entries_[index];
    const uint32_t* components = componentsOf(entry);
    return UnicodeCharacter(entry.codePoint, std::vector<uint32_t>(components, components + entry.componentCount),
                            nameOf(entry));
}

util::shared_string UnicodeDataList::nameOf(const Entry& entry) const {
    return util::shared_string(file_->text() + entry.nameOffset, entry.nameLength);
}

util::counted_ptr<UnicodeCharacter> UnicodeDataList::expandedAt(size_t index) const {
    ExpansionPath path;
    std::vector<uint32_t> expanded;
    // Room for most expansions at once: a decomposition rarely grows beyond
    // twice its length.
    expanded.reserve(2 * entries_[index].componentCount);
    appendExpansion(index, path, expanded, false);
    const Entry& entry = entries_[index];
    return util::make_counted<UnicodeCharacter>(entry.codePoint, std::move(expanded), nameOf(entry));
}

std::optional<std::vector<uint32_t>> UnicodeDataList::canonicalExpansionAt(size_t index) const {
    if (!entries_[index].canonical) return std::nullopt;
    ExpansionPath path;
    std::vector<uint32_t> expanded;
    appendExpansion(index, path, expanded, true);
    return expanded;
}

// A damaged file may lead a decomposition back to a character that is being
// expanded; that code point is then kept as it is instead of recursing.
void UnicodeDataList::appendExpansion(size_t index, ExpansionPath& path, std::vector<uint32_t>& result,
                                      bool canonicalOnly) const {
    path.indices[path.depth++] = index;
    const Entry& entry = entries_[index];
    const uint32_t* components = componentsOf(entry);
    for (const uint32_t* component = components; component != components + entry.componentCount; ++component) {
        std::optional<size_t> found = find(*component);
        bool withinBounds = !path.full() && result.size() < OpenType::limits::maxDecompositionLength;
        bool expands = found && (!canonicalOnly || entries_[*found].canonical);
        if (expands && withinBounds && !path.holds(*found))
            appendExpansion(*found, path, result, canonicalOnly);
        else
            result.push_back(*component);
    }
    --path.depth;
}

std::optional<size_t> UnicodeDataList::find(uint32_t codePoint) const {
    auto found = std::lower_bound(entries_.begin(), entries_.end(), codePoint,
                                  [](const Entry& entry, uint32_t wanted) { return entry.codePoint < wanted; });
    if (found == entries_.end() || found->codePoint != codePoint) return std::nullopt;
    return static_cast<size_t>(found - entries_.begin());
}
