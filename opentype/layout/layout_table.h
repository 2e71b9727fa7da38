#ifndef OPENTYPE_LAYOUT_LAYOUT_TABLE_H
#define OPENTYPE_LAYOUT_LAYOUT_TABLE_H

#include <cstdint>
#include <optional>
#include <vector>

#include "opentype/core/memory_block.h"
#include "opentype/core/tag.h"
#include "opentype/file/font_file.h"
#include "opentype/layout/layout_table_writer.h"
#include "opentype/layout/lookup.h"
#include "util/counted_ptr.h"

namespace OpenType {

class AlternateSelector;
class LayoutFont;
class GlyphString;

// A language system: the features one script uses for one language.
class LangSys {
public:
    static constexpr uint16_t noRequiredFeature = 0xFFFF;

    // The shared language system of unknown scripts and languages: no features.
    static const LangSys& empty();

    LangSys(const Tag& tag, DataPointer data);

    const Tag& tag() const noexcept { return tag_; }
    uint16_t requiredFeatureIndex() const noexcept { return requiredFeatureIndex_; }
    const std::vector<uint16_t>& featureIndices() const noexcept { return featureIndices_; }

private:
    LangSys() = default;

    Tag tag_;
    uint16_t requiredFeatureIndex_ = noRequiredFeature;
    std::vector<uint16_t> featureIndices_;
};

using LangSysPtr = util::counted_ptr<LangSys>;

class Script {
public:
    Script(const Tag& tag, DataPointer data);

    const Tag& tag() const noexcept { return tag_; }
    // Null when the script has none.
    const LangSysPtr& defaultLangSys() const noexcept { return defaultLangSys_; }
    // The default language system (tagged 'DFLT') first when there is one,
    // then the records in file order.
    const std::vector<LangSysPtr>& langSystems() const noexcept { return langSystems_; }

    // The language system for language: 'DFLT' is the default one; a
    // language the script does not list falls back to the default.
    const LangSys& find(const Tag& language) const;

private:
    const LangSys& defaultOrEmpty() const;

    Tag tag_;
    LangSysPtr defaultLangSys_;
    std::vector<LangSysPtr> langSystems_;
};

using ScriptPtr = util::counted_ptr<Script>;

class ScriptList {
public:
    ScriptList() = default;
    explicit ScriptList(DataPointer data);

    const std::vector<ScriptPtr>& scripts() const noexcept { return scripts_; }
    // The first script tagged script, or null.
    const Script* script(const Tag& script) const;
    // There is no fallback to another script: an unknown one gets the empty
    // language system.
    const LangSys& find(const Tag& script, const Tag& language) const;

private:
    std::vector<ScriptPtr> scripts_;
};

class Feature {
public:
    Feature(const Tag& tag, DataPointer data);

    const Tag& tag() const noexcept { return tag_; }
    const std::vector<uint16_t>& lookupIndices() const noexcept { return lookupIndices_; }

private:
    Tag tag_;
    std::vector<uint16_t> lookupIndices_;
};

using FeaturePtr = util::counted_ptr<Feature>;

class FeatureList {
public:
    FeatureList() = default;
    explicit FeatureList(DataPointer data);

    const std::vector<FeaturePtr>& features() const noexcept { return features_; }
    Tag featureTag(uint16_t index) const;
    // Sets the flag of every lookup of the feature; flags has one entry per
    // lookup of the table.
    void selectLookups(std::vector<bool>& flags, uint16_t index) const;

private:
    const Feature& feature(uint16_t index) const;

    std::vector<FeaturePtr> features_;
};

// The header, scripts, features and lookups that 'GSUB' and 'GPOS' share. A
// derived table adds its tag and the factory that knows its lookup types.
class LayoutTable : public Table {
public:
    LayoutTable(LayoutFont* font, const BlockPtr& data, const LookupReading& reading, const LookupKinds& kinds);
    ~LayoutTable() override;

    // The bytes as read, unless additions were asked for. A table that
    // cannot be written with them is kept as read, with a warning.
    BlockPtr serialise() override;
    // The table is written with these additions; the lookups read stay as
    // they are.
    void setAdditions(const LayoutAdditions& additions);

    // Runs, once each and in lookup-list order, the lookups of the required
    // feature and of the wanted features of the language system.
    void applyLookups(GlyphString& string, const Tag& script, const Tag& language, const std::vector<Tag>& featureTags,
                      AlternateSelector& selector);
    // The script's language-system tags, sorted, each once.
    std::vector<Tag> languageTags(const Tag& script) const;

    const ScriptList& scriptList() const noexcept { return *scriptList_; }
    const FeatureList& featureList() const noexcept { return *featureList_; }
    const LookupList& lookupList() const noexcept { return *lookupList_; }

private:
    // The lookups applyLookups runs for one script, language and feature
    // list: their indices, increasing.
    struct Selection {
        Tag script;
        Tag language;
        std::vector<Tag> featureTags;
        std::vector<uint16_t> lookups;
    };

    // Every string of a run asks for the same selection as the one before,
    // so the last one is kept. A selection that fails is not kept: it fails
    // again at the next request.
    const std::vector<uint16_t>& selectedLookups(const Tag& script, const Tag& language,
                                                 const std::vector<Tag>& featureTags);
    std::vector<uint16_t> selectLookups(const Tag& script, const Tag& language,
                                        const std::vector<Tag>& featureTags) const;

    LayoutFont* font_;
    BlockPtr data_;
    LookupKinds kinds_;
    LayoutAdditions additions_;
    // The bytes written with the additions, made once.
    BlockPtr written_;
    util::counted_ptr<ScriptList> scriptList_;
    util::counted_ptr<FeatureList> featureList_;
    util::counted_ptr<LookupList> lookupList_;
    std::optional<Selection> lastSelection_;
};

}  // namespace OpenType

#endif
