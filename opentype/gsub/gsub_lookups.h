#ifndef OPENTYPE_GSUB_GSUB_LOOKUPS_H
#define OPENTYPE_GSUB_GSUB_LOOKUPS_H

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/types.h"
#include "opentype/layout/coverage.h"
#include "opentype/layout/lookup.h"

namespace OpenType {

class LayoutFont;

// Glyphs that offsets of several covered glyphs, or of several subtables, may
// name alike: a sequence, a set of alternates, the components of a ligature.
// A long list is decoded once for the table, so the first of its glyphs that
// the font lacks is kept for each subtable to report once all its records are
// read, in the order a check of every copy would find it.
struct SubstituteGlyphs {
    std::vector<GlyphId> glyphs;
    std::optional<GlyphId> missing;
};
using SubstituteGlyphsPtr = util::counted_ptr<const SubstituteGlyphs>;

// What every substitution shares: a glyph that the coverage does not cover is
// passed over, and so is one whose coverage index lies beyond the subtable's
// records (only a damaged format 2 coverage gives such an index).
class CoveredSubstitution : public LookupSubtable {
public:
    bool apply(Iterator first, Iterator& current, Iterator last, Iterator end, AlternateSelector& selector) final;
    const Coverage* leadingCoverage() const final { return coverage_.get(); }

protected:
    // Coverage indices from this count on are passed over.
    virtual uint32_t recordCount() const = 0;
    // Substitutes the covered glyph at current and moves current past what it
    // consumed.
    virtual bool substitute(uint16_t index, Iterator& current, Iterator last, AlternateSelector& selector) = 0;

    CoveragePtr coverage_;
};

// Adds a fixed delta to every covered glyph.
class SingleSubstitutionFormat1 : public CoveredSubstitution {
public:
    SingleSubstitutionFormat1(DataPointer data, LayoutFont* font);

private:
    uint32_t recordCount() const override;
    bool substitute(uint16_t index, Iterator& current, Iterator last, AlternateSelector& selector) override;

    int16_t delta_;
};

// One substitute per covered glyph.
class SingleSubstitutionFormat2 : public CoveredSubstitution {
public:
    SingleSubstitutionFormat2(DataPointer data, LayoutFont* font);

private:
    uint32_t recordCount() const override;
    bool substitute(uint16_t index, Iterator& current, Iterator last, AlternateSelector& selector) override;

    std::vector<GlyphId> substitutes_;
};

// Replaces a covered glyph by a sequence of glyphs; an empty one deletes it.
class MultipleSubstitution : public CoveredSubstitution {
public:
    MultipleSubstitution(DataPointer data, LayoutFont* font);

private:
    uint32_t recordCount() const override;
    bool substitute(uint16_t index, Iterator& current, Iterator last, AlternateSelector& selector) override;

    std::vector<SubstituteGlyphsPtr> sequences_;
};

// Multiple substitution subtables (format 1) that replace each glyph by its
// sequence, in glyph order: as many as keep their offsets within 16 bits.
std::vector<BlockPtr> encodeMultipleSubstitution(const std::map<GlyphId, std::vector<GlyphId>>& sequences);

// Replaces a covered glyph by the alternate that the selector chooses.
class AlternateSubstitution : public CoveredSubstitution {
public:
    AlternateSubstitution(DataPointer data, LayoutFont* font);

private:
    uint32_t recordCount() const override;
    bool substitute(uint16_t index, Iterator& current, Iterator last, AlternateSelector& selector) override;

    std::vector<SubstituteGlyphsPtr> alternateSets_;
};

// Merges a covered glyph and the glyphs that follow it into one ligature.
class LigatureSubstitution : public CoveredSubstitution {
public:
    struct Ligature {
        GlyphId glyph;
        // The components after the first, which is the covered glyph.
        SubstituteGlyphs components;
    };
    // The ligatures of one covered glyph, shared like its glyphs, with the
    // first missing glyph of their components.
    struct LigatureSet {
        std::vector<util::counted_ptr<const Ligature>> ligatures;
        std::optional<GlyphId> missing;
    };

    LigatureSubstitution(DataPointer data, LayoutFont* font);

private:
    uint32_t recordCount() const override;
    bool substitute(uint16_t index, Iterator& current, Iterator last, AlternateSelector& selector) override;

    std::vector<util::counted_ptr<const LigatureSet>> ligatureSets_;
};

}  // namespace OpenType

#endif
