// The font object's access to the layout tables, the shaping of a glyph
// string with both of them, and the decoding of every table at once.

#include <algorithm>
#include <iterator>
#include <utility>

#include "opentype/font/font.h"
#include "opentype/gpos/gpos_table.h"
#include "opentype/gsub/gsub_lookups.h"
#include "opentype/gsub/gsub_table.h"
#include "opentype/layout/gdef_table.h"
#include "opentype/layout/glyph_string.h"
#include "opentype/layout/scripts_only_table.h"
#include "opentype/tables/cmap_table.h"
#include "opentype/tables/hhea_table.h"
#include "opentype/tables/hmtx_table.h"
#include "opentype/tables/loca_table.h"
#include "opentype/tables/maxp_table.h"
#include "opentype/tables/os2_table.h"
#include "opentype/tables/post_table.h"

namespace OpenType {

// The glyph elements ask for GDEF once per glyph: a GDEF that fails to decode
// fails again, with the same warnings and error under the context of the new
// request, from what it left the first time.
util::counted_ptr<GDEFTable> Font::gdef(bool required) {
    if (gdef_) return gdef_;
    // Decoding names the font in any case; opened here, the line is part of
    // the outer lines of a failure.
    FontErrorContext fontContext(*this);
    if (gdefFailure_) gdefFailure_->replay([this](const util::counted_ptr<Exception>& each) { warning(each); });
    Diagnostics diagnostics;
    WarningRecord record(*this, diagnostics);
    try {
        return decodedOnFirstUse(gdef_, Tag("GDEF"), required,
                                 [this](const BlockPtr& bytes) { return new GDEFTable(this, bytes); });
    } catch (const Exception& error) {
        // Unless the table is required, only its decoding can fail.
        if (!required) {
            diagnostics.setError(error);
            gdefFailure_ = std::move(diagnostics);
        }
        throw;
    }
}

bool Font::repeatGDEFFailure() {
    // Full mode has reported the failure once and goes on without the table.
    if (policy_.reportsGDEFFailureOnce || !gdefFailure_) return false;
    FontErrorContext fontContext(*this);
    gdefFailure_->replayWarnings([this](const util::counted_ptr<Exception>& each) { warning(each); });
    warning(gdefFailure_->errorAgain());
    return true;
}

util::counted_ptr<GSUBTable> Font::gsub(bool required) {
    return decodedOnFirstUse(gsub_, Tag("GSUB"), required,
                             [this](const BlockPtr& bytes) { return new GSUBTable(this, bytes); });
}

util::counted_ptr<GPOSTable> Font::gpos(bool required) {
    return decodedOnFirstUse(gpos_, Tag("GPOS"), required,
                             [this](const BlockPtr& bytes) { return new GPOSTable(this, bytes); });
}

// Classic mode asks again for every glyph, so that each asks and warns on its
// own; full mode reports a GDEF it cannot decode once and then has none.
util::counted_ptr<GDEFTable> Font::glyphDefinitions() {
    // Once decoded, the table is handed out without opening a context for
    // errors that can no longer occur.
    if (gdef_) return gdef_;
    FontErrorContext fontContext(*this);
    if (!policy_.reportsGDEFFailureOnce) return gdef(false);
    if (gdefUnusable_) return util::counted_ptr<GDEFTable>();
    try {
        return gdef(false);
    } catch (const Exception& error) {
        gdefUnusable_ = true;
        warning(util::make_counted<Exception>(error));
        return util::counted_ptr<GDEFTable>();
    }
}

uint16_t Font::glyphClass(GlyphId glyph) {
    util::counted_ptr<GDEFTable> table = glyphDefinitions();
    return table ? table->glyphClass(glyph) : 0;
}

uint16_t Font::markAttachClass(GlyphId glyph) {
    util::counted_ptr<GDEFTable> table = glyphDefinitions();
    return table ? table->markAttachClass(glyph) : 0;
}

const Coverage* Font::markGlyphSet(uint16_t index) {
    util::counted_ptr<GDEFTable> table = glyphDefinitions();
    return table ? table->markGlyphSet(index) : nullptr;
}

// Sorted, each tag once.
std::vector<Tag> Font::languageTags(const Tag& script) {
    FontErrorContext fontContext(*this);
    std::vector<Tag> substitution;
    std::vector<Tag> positioning;
    if (util::counted_ptr<GSUBTable> table = gsub(false)) substitution = table->languageTags(script);
    if (util::counted_ptr<GPOSTable> table = gpos(false)) positioning = table->languageTags(script);
    std::vector<Tag> tags;
    std::set_union(substitution.begin(), substitution.end(), positioning.begin(), positioning.end(),
                   std::back_inserter(tags));
    return tags;
}

void Font::applyLookups(GlyphString& string, const Tag& script, const Tag& language,
                        const std::vector<Tag>& featureTags, AlternateSelector& selector) {
    // Between the two tables substitutionsDone works on the glyphs, whose
    // errors would otherwise name no font.
    FontErrorContext fontContext(*this);
    if (util::counted_ptr<GSUBTable> table = gsub(false))
        table->applyLookups(string, script, language, featureTags, selector);
    string.substitutionsDone();
    if (util::counted_ptr<GPOSTable> table = gpos(false))
        table->applyLookups(string, script, language, featureTags, selector);
}

namespace {

constexpr uint16_t multipleSubstitutionType = 2;
constexpr uint16_t baseGlyphClass = 1;

// The scripts and language systems of the table, or the default script alone.
std::vector<ScriptLanguages> scriptLanguages(const LayoutTable* table) {
    if (table == nullptr || table->scriptList().scripts().empty()) return {{Tag("DFLT"), {Tag("DFLT")}}};
    std::vector<ScriptLanguages> scripts;
    for (const ScriptPtr& script : table->scriptList().scripts()) {
        scripts.push_back({script->tag(), {}});
        for (const LangSysPtr& langSys : script->langSystems()) scripts.back().languages.push_back(langSys->tag());
    }
    return scripts;
}

}  // namespace

void Font::extendLayoutTables(const std::map<GlyphId, std::vector<GlyphId>>& sequences) {
    FontErrorContext fontContext(*this);
    if (!sequences.empty()) addDecompositionLookup(sequences);
    // A 'GDEF' that could not be read is written as read. Without new glyphs
    // nothing asked for it (building one asks for its components' classes),
    // and there is nothing to add: a table this mode cannot read must not
    // end the run here.
    if (gdefFailure_ || glyphs().size() == maxp(true)->numGlyphs()) return;
    util::counted_ptr<GDEFTable> definitions = glyphDefinitions();
    if (!definitions) return;
    std::map<GlyphId, uint16_t> classes;
    for (size_t glyph = maxp(true)->numGlyphs(); glyph < glyphs().size(); ++glyph)
        classes[static_cast<GlyphId>(glyph)] = baseGlyphClass;
    definitions->addGlyphClasses(classes);
}

void Font::addDecompositionLookup(const std::map<GlyphId, std::vector<GlyphId>>& sequences) {
    util::counted_ptr<GSUBTable> substitution = gsub(false);
    if (!substitution) {
        // Its language systems reach every script that positioning does.
        substitution = util::make_counted<GSUBTable>(this, encodeScriptsOnlyTable(scriptLanguages(gpos(false).get())));
        gsub_ = substitution;
        add(substitution, true);
    }
    LayoutAdditions additions;
    additions.lookup = LayoutAdditions::Lookup{0, multipleSubstitutionType, 0, encodeMultipleSubstitution(sequences)};
    additions.features = {{Tag("ccmp"), {0}, true}, {Tag("rvrn"), {0}, false}};
    substitution->setAdditions(additions);
}

void Font::extractAllTables(Progress* progress) {
    FontErrorContext fontContext(*this);
    util::counted_ptr<ProgressTask> tables, glyphData, glyphNames;
    if (progress != nullptr) {
        tables = util::make_counted<ProgressTask>(10.0, 9.0);
        glyphData = util::make_counted<ProgressTask>(20.0, 1.0);
        glyphNames = util::make_counted<ProgressTask>(10.0, 1.0);
        progress->addTask(tables);
        progress->addTask(glyphData);
        progress->addTask(glyphNames);
    }
    // 'maxp' and 'head' come in as dependencies of 'hmtx' and 'loca'.
    void (*const decoders[])(Font&) = {
        [](Font& font) { font.hhea(false); }, [](Font& font) { font.hmtx(false); },
        [](Font& font) { font.post(false); }, [](Font& font) { font.loca(false); },
        [](Font& font) { font.cmap(false); }, [](Font& font) { font.os2(false); },
        [](Font& font) { font.gsub(false); }, [](Font& font) { font.gpos(false); },
        [](Font& font) { font.gdef(false); },
    };
    for (auto decode : decoders) {
        decode(*this);
        if (tables) tables->advance(1);
    }
    extractGlyphData(glyphData.get());
    extractGlyphNames(glyphNames.get());
}

}  // namespace OpenType
