#ifndef OPENTYPE_TABLES_CMAP_SUBTABLE_H
#define OPENTYPE_TABLES_CMAP_SUBTABLE_H

#include <cstdint>
#include <utility>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "util/counted_ptr.h"

namespace OpenType {

class FontFile;

struct CodeMapping {
    CodeMapping() = default;
    // So that emplace_back builds a mapping in place: one built aside in two
    // stores and copied in one load stalls the copy.
    constexpr CodeMapping(uint32_t mappedCode, GlyphId mappedGlyph) : code(mappedCode), glyph(mappedGlyph) {}

    uint32_t code;
    GlyphId glyph;

    friend bool operator==(const CodeMapping& a, const CodeMapping& b) {
        return a.code == b.code && a.glyph == b.glyph;
    }
};

// Mappings sorted by code, each code at most once. Copies share one vector
// until one of them changes, so a list handed out never changes afterwards.
// Codes added inside the list wait in a short sorted list of their own and
// join the shared vector in one pass, once there are enough of them or the
// entries are read in order: a shift of the whole vector each would make
// a font's thousand additions cost millions of moves.
class CodeMappingList {
public:
    using const_iterator = std::vector<CodeMapping>::const_iterator;

    CodeMappingList();
    // Sorts the entries by code; of several entries for one code the first
    // one given is kept.
    explicit CodeMappingList(std::vector<CodeMapping> entries);

    // The entries in code order, valid until the list next changes.
    const std::vector<CodeMapping>& entries() const {
        if (!added_.empty()) mergeAdded();
        return *entries_;
    }
    const_iterator begin() const { return entries().begin(); }
    const_iterator end() const { return entries().end(); }
    size_t size() const { return entries().size(); }
    bool empty() const { return entries_->empty() && added_.empty(); }
    const CodeMapping& operator[](size_t index) const { return entries()[index]; }

    // The entry of the code, or null.
    const CodeMapping* find(uint32_t code) const;
    // Inserts the entry in code order or replaces the glyph of the code.
    void set(uint32_t code, GlyphId glyph);
    void clear();
    // The entries of both lists, this list's glyph winning for a code both
    // have; source codes above highestCode are left out. Calls conflict(code)
    // for each code mapped to different glyphs and overflow(code) for the
    // first source code above highestCode.
    template <class Conflict, class Overflow>
    void merge(const CodeMappingList& source, uint32_t highestCode, Conflict conflict, Overflow overflow);

private:
    // The entries, copied first while another list holds them too.
    std::vector<CodeMapping>& unshared() const;
    // Const, as reading settles the list: what it holds stays the same.
    void mergeAdded() const;

    mutable util::counted_ptr<std::vector<CodeMapping>> entries_;
    // Sorted by code; no code of them is in entries_.
    mutable std::vector<CodeMapping> added_;
};

// One subtable of 'cmap': maps character codes to glyphs for one platform,
// encoding and language.
class CmapSubtable {
public:
    CmapSubtable(FontFile* font, uint16_t platformID, uint16_t encodingID, uint32_t language);
    CmapSubtable(const CmapSubtable&) = delete;
    CmapSubtable& operator=(const CmapSubtable&) = delete;

    // The subtable in file form.
    virtual BlockPtr data() = 0;
    virtual ~CmapSubtable();
    // Whether the subtable holds a mapping list.
    virtual bool isMapped() const = 0;
    virtual uint16_t format() const = 0;
    virtual bool hasMapping(uint32_t code) const = 0;
    // 0 when the code is not mapped.
    virtual GlyphId glyphForCode(uint32_t code) const = 0;
    // The lowest code mapped to the glyph, 0 when there is none.
    virtual uint32_t codeForGlyph(GlyphId glyph) const = 0;
    virtual CodeMappingList mappings() const = 0;
    virtual void clear() = 0;
    virtual void addMapping(uint32_t code, GlyphId glyph) = 0;
    // Takes over every mapping of the source whose code this subtable lacks.
    virtual void copyFrom(const CmapSubtable& source, bool warnOnConflict, bool warnOnOverflow) = 0;

    uint16_t platformID() const noexcept { return platformID_; }
    uint16_t encodingID() const noexcept { return encodingID_; }
    uint32_t language() const noexcept { return language_; }
    FontFile* font() const noexcept { return font_; }

protected:
    // Reads the header at the start of a subtable in its 16-bit or 32-bit
    // form, keeps the language and returns the length; data is left after
    // the header.
    uint32_t readHeader(DataPointer& data);

    FontFile* font_;
    uint16_t platformID_;
    uint16_t encodingID_;
    uint32_t language_;
};

using CmapSubtablePtr = util::counted_ptr<CmapSubtable>;

template <class Conflict, class Overflow>
void CodeMappingList::merge(const CodeMappingList& source, uint32_t highestCode, Conflict conflict, Overflow overflow) {
    const std::vector<CodeMapping>& ownEntries = entries();
    const std::vector<CodeMapping>& sourceEntries = source.entries();
    std::vector<CodeMapping> merged;
    merged.reserve(ownEntries.size() + sourceEntries.size());
    const_iterator own = ownEntries.begin();
    for (const CodeMapping& entry : sourceEntries) {
        if (entry.code > highestCode) {
            overflow(entry.code);
            break;
        }
        while (own != ownEntries.end() && own->code < entry.code) merged.push_back(*own++);
        if (own != ownEntries.end() && own->code == entry.code) {
            if (own->glyph != entry.glyph) conflict(entry.code);
            merged.push_back(*own++);
        } else {
            merged.push_back(entry);
        }
    }
    merged.insert(merged.end(), own, ownEntries.end());
    entries_ = util::make_counted<std::vector<CodeMapping>>(std::move(merged));
}

// A subtable of a format that is not decoded: kept as its bytes, refuses
// every change.
class OpaqueCmapSubtable : public CmapSubtable {
public:
    OpaqueCmapSubtable(FontFile* font, uint16_t platformID, uint16_t encodingID, DataPointer data);

    BlockPtr data() override;
    bool isMapped() const override;
    uint16_t format() const override;
    bool hasMapping(uint32_t code) const override;
    GlyphId glyphForCode(uint32_t code) const override;
    uint32_t codeForGlyph(GlyphId glyph) const override;
    CodeMappingList mappings() const override;
    void clear() override;
    void addMapping(uint32_t code, GlyphId glyph) override;
    void copyFrom(const CmapSubtable& source, bool warnOnConflict, bool warnOnOverflow) override;

private:
    uint16_t format_;
    BlockPtr bytes_;
};

// A subtable whose mappings are decoded into one sorted list; the file format
// matters only when decoding and encoding.
class MappedCmapSubtable : public CmapSubtable {
public:
    bool isMapped() const override;
    bool hasMapping(uint32_t code) const override;
    GlyphId glyphForCode(uint32_t code) const override;
    uint32_t codeForGlyph(GlyphId glyph) const override;
    CodeMappingList mappings() const override;
    void clear() override;
    void addMapping(uint32_t code, GlyphId glyph) override;
    void copyFrom(const CmapSubtable& source, bool warnOnConflict, bool warnOnOverflow) override;

    uint32_t highestCode() const noexcept { return highestCode_; }

protected:
    MappedCmapSubtable(FontFile* font, uint16_t platformID, uint16_t encodingID, uint32_t language,
                       uint32_t highestCode);

    uint32_t highestCode_;
    CodeMappingList mappings_;
};

// Format 4: segments of 16-bit codes, each mapped by a glyph delta or through
// a glyph array.
class SegmentToDeltaSubtable : public MappedCmapSubtable {
public:
    SegmentToDeltaSubtable(FontFile* font, uint16_t platformID, uint16_t encodingID, uint32_t language);
    SegmentToDeltaSubtable(FontFile* font, uint16_t platformID, uint16_t encodingID, DataPointer data);

    BlockPtr data() override;
    uint16_t format() const override;
};

// Format 12: groups of 32-bit codes mapped to consecutive glyphs.
class SegmentCoverageSubtable : public MappedCmapSubtable {
public:
    SegmentCoverageSubtable(FontFile* font, uint16_t platformID, uint16_t encodingID, uint32_t language);
    SegmentCoverageSubtable(FontFile* font, uint16_t platformID, uint16_t encodingID, DataPointer data);

    BlockPtr data() override;
    uint16_t format() const override;
};

}  // namespace OpenType

#endif
