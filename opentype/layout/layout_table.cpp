/*
 * Decodes the scripts, features and lookups of a layout table when it is constructed, then runs
 * the lookups that a script, a language and a list of feature tags select. A selection goes from
 * the script to a language system, from its feature indices to the features, and from those to one
 * flag per lookup, so that lookups run in list order whatever order the features name them in. The
 * last selection is kept for the next string. The bytes are given back as read until additions are
 * set, and are then written once and kept.
 */
#include "opentype/layout/layout_table.h"

#include <algorithm>

#include "opentype/core/exception.h"
#include "opentype/layout/layout_font.h"
#include "opentype/layout/record_reading.h"
#include "opentype/layout/shared_structures.h"

namespace OpenType {

namespace {

// The default language system has an offset of its own and no tagged record, so it is given this
// tag to be listed and asked for like the others.
const Tag defaultLanguage("DFLT");

constexpr uint32_t version10 = 0x00010000;
// Adds the feature variations of variable fonts.
constexpr uint32_t version11 = 0x00010001;

bool readable(uint32_t version, const LayoutPolicy& policy) {
    return version == version10 || (policy.readsLayoutVersion11 && version == version11);
}

// The feature variations are left aside, so that the features of the default
// instance apply; their offset must still point into the table.
void readPastFeatureVariations(const DataPointer& table, uint32_t offset) {
    if (offset != 0) (table + offset).readUInt32();  // majorVersion, minorVersion
}

// A tag with a 16-bit offset from base, the record form of every list here.
template <class T>
std::vector<util::counted_ptr<T>> readTaggedRecords(DataPointer& records, const DataPointer& base) {
    uint16_t count = records.readUInt16();
    std::vector<util::counted_ptr<T>> items;
    // Each record takes 6 bytes: a 4-byte tag and a 2-byte offset.
    reserveRecords(items, count, records, 6);
    for (uint16_t i = 0; i < count; ++i) {
        Tag tag = records.readTag();
        uint16_t offset = records.readUInt16();
        // Offsets count from base, the start of the enclosing structure, while records has moved
        // on; a script has already read its default offset by then.
        items.push_back(util::make_counted<T>(tag, base + offset));
    }
    return items;
}

// The list at offset from start; an offset of 0 is an empty list, as in a
// table that has no lookups of its kind.
template <class List, class... Arguments>
util::counted_ptr<List> readList(const DataPointer& start, uint16_t offset, Arguments... arguments) {
    return offset == 0 ? util::make_counted<List>() : util::make_counted<List>(start + offset, arguments...);
}

}  // namespace

// Made at the first call and kept until the program ends, so references to it outlive every table.
const LangSys& LangSys::empty() {
    static const LangSys none;
    return none;
}

LangSys::LangSys(const Tag& tag, DataPointer data) : tag_(tag) {
    data.readUInt16();  // lookupOrder, reserved
    requiredFeatureIndex_ = data.readUInt16();
    featureIndices_ = readCountedUInt16Array(data);
}

Script::Script(const Tag& tag, DataPointer data) : tag_(tag) {
    DataPointer records = data;
    uint16_t defaultOffset = records.readUInt16();
    // An offset of 0 means that the script has no default language system; the pointer then stays
    // null and defaultOrEmpty answers with the shared empty one.
    if (defaultOffset != 0) defaultLangSys_ = util::make_counted<LangSys>(defaultLanguage, data + defaultOffset);
    if (defaultLangSys_) langSystems_.push_back(defaultLangSys_);
    std::vector<LangSysPtr> others = readTaggedRecords<LangSys>(records, data);
    langSystems_.insert(langSystems_.end(), others.begin(), others.end());
}

const LangSys& Script::defaultOrEmpty() const { return defaultLangSys_ ? *defaultLangSys_ : LangSys::empty(); }

const LangSys& Script::find(const Tag& language) const {
    // Asked for by tag, the default is answered from its own field and the tagged records are not
    // searched.
    if (language == defaultLanguage) return defaultOrEmpty();
    for (const LangSysPtr& langSys : langSystems_)
        if (langSys->tag() == language) return *langSys;
    return defaultOrEmpty();
}

ScriptList::ScriptList(DataPointer data) {
    DataPointer records = data;
    scripts_ = readTaggedRecords<Script>(records, data);
}

const Script* ScriptList::script(const Tag& script) const {
    for (const ScriptPtr& candidate : scripts_)
        if (candidate->tag() == script) return candidate.get();
    return nullptr;
}

// Falls back in two steps: an unknown language gets the script's default, an unknown script the
// empty language system, which selects no lookups.
const LangSys& ScriptList::find(const Tag& script, const Tag& language) const {
    const Script* found = this->script(script);
    return found != nullptr ? found->find(language) : LangSys::empty();
}

Feature::Feature(const Tag& tag, DataPointer data) : tag_(tag) {
    data.readUInt16();  // featureParams
    lookupIndices_ = readCountedUInt16Array(data);
}

FeatureList::FeatureList(DataPointer data) {
    DataPointer records = data;
    features_ = readTaggedRecords<Feature>(records, data);
}

const Feature& FeatureList::feature(uint16_t index) const {
    // Indices come from the language systems in the font and are not checked when those are read,
    // so they are checked here at each use.
    if (index >= features_.size())
        throw Exception("Feature index " + util::shared_string(uint32_t(index)) + " out of bounds");
    return *features_[index];
}

Tag FeatureList::featureTag(uint16_t index) const { return feature(index).tag(); }

void FeatureList::selectLookups(std::vector<bool>& flags, uint16_t index) const {
    for (uint16_t lookup : feature(index).lookupIndices()) {
        // Indexing a vector does not check bounds, so a lookup index from the font has to be
        // tested before its flag is set.
        if (lookup >= flags.size()) throw lookupIndexError(lookup);
        flags[lookup] = true;
    }
}

LayoutTable::LayoutTable(LayoutFont* font, const BlockPtr& data, const LookupReading& reading, const LookupKinds& kinds)
    : Table(font), font_(font), data_(data), kinds_(kinds) {
    DataPointer header(data);
    uint32_t version = header.readUInt32();
    if (!readable(version, font->layoutPolicy()))
        throw Exception("Unknown layout table version " + util::shared_string(version, 16));
    uint16_t scriptOffset = header.readUInt16();
    uint16_t featureOffset = header.readUInt16();
    uint16_t lookupOffset = header.readUInt16();
    DataPointer start(data);
    // In version 1.1 a 32-bit offset follows the three 16-bit ones, at byte 10 of the header; a
    // 1.0 header ends there and must not be read further.
    if (version == version11) readPastFeatureVariations(start, header.readUInt32());
    scriptList_ = readList<ScriptList>(start, scriptOffset);
    featureList_ = readList<FeatureList>(start, featureOffset);
    // Lives from here to the end of the constructor, so it spans the reading of the lookup list
    // but not that of the scripts and features.
    SharedStructures shared;
    lookupList_ = readList<LookupList>(start, lookupOffset, font, reading);
}

LayoutTable::~LayoutTable() = default;

void LayoutTable::setAdditions(const LayoutAdditions& additions) {
    additions_ = additions;
    // Bytes written with the former additions no longer hold; the next serialise writes them anew.
    written_.reset();
}

BlockPtr LayoutTable::serialise() {
    if (additions_.empty()) return data_;
    if (written_) return written_;
    try {
        written_ = writeLayoutTable(data_, additions_, kinds_);
    } catch (Exception& error) {
        error.addMessage("Table '" + tag().text() + "' is kept as read");
        font_->warning(util::make_counted<Exception>(error));
        // Keeping the bytes as read as the result means that later calls neither try again nor
        // repeat the warning, until setAdditions clears it.
        written_ = data_;
    }
    return written_;
}

void LayoutTable::applyLookups(GlyphString& string, const Tag& script, const Tag& language,
                               const std::vector<Tag>& featureTags, AlternateSelector& selector) {
    // Made once: every string of a run opens this context.
    static const util::shared_string applying("applying OT lookups");
    FontErrorContext fontContext(*font_);
    ErrorContext context(applying);
    lookupList_->applySelected(string, selectedLookups(script, language, featureTags), selector);
    // Must come after the last lookup, since any of them may still change the advances that
    // attached glyphs depend on.
    if (font_->layoutPolicy().keepsMarksOnAnchors) string.resolveAttachments();
}

const std::vector<uint16_t>& LayoutTable::selectedLookups(const Tag& script, const Tag& language,
                                                          const std::vector<Tag>& featureTags) {
    if (!lastSelection_ || lastSelection_->script != script || lastSelection_->language != language ||
        lastSelection_->featureTags != featureTags)
        lastSelection_ = Selection{script, language, featureTags, selectLookups(script, language, featureTags)};
    return lastSelection_->lookups;
}

std::vector<uint16_t> LayoutTable::selectLookups(const Tag& script, const Tag& language,
                                                 const std::vector<Tag>& featureTags) const {
    std::vector<bool> selected(static_cast<uint16_t>(lookupList_->lookups().size()), false);
    const LangSys& langSys = scriptList_->find(script, language);
    // The required feature applies whether or not featureTags names it.
    if (langSys.requiredFeatureIndex() != LangSys::noRequiredFeature)
        featureList_->selectLookups(selected, langSys.requiredFeatureIndex());
    for (uint16_t index : langSys.featureIndices()) {
        Tag tag = featureList_->featureTag(index);
        if (std::find(featureTags.begin(), featureTags.end(), tag) != featureTags.end())
            featureList_->selectLookups(selected, index);
    }
    std::vector<uint16_t> lookups;
    // Reading the flags in order sorts the indices and drops repeats: features with lookups 5, 2
    // and 2, 7 give 2, 5, 7.
    for (size_t i = 0; i < selected.size(); ++i)
        if (selected[i]) lookups.push_back(static_cast<uint16_t>(i));
    return lookups;
}

std::vector<Tag> LayoutTable::languageTags(const Tag& script) const {
    std::vector<Tag> tags;
    if (const Script* found = scriptList_->script(script))
        for (const LangSysPtr& langSys : found->langSystems()) tags.push_back(langSys->tag());
    // unique drops only neighbouring repeats, so the tags have to be sorted first.
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    return tags;
}

}  // namespace OpenType
