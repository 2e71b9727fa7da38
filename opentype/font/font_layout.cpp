// The font object's access to the layout tables, and the decoding of every table at once.

#include <algorithm>
#include <functional>
#include <iterator>

#include "opentype/font/font.h"
#include "opentype/gpos/gpos_table.h"
#include "opentype/layout/gdef_table.h"
#include "opentype/layout/gsub_table.h"

namespace OpenType {

util::counted_ptr<GDEFTable> Font::gdef(bool required) {
    return decoded(gdef_, Tag("GDEF"), required, [this](const BlockPtr& bytes) { return new GDEFTable(this, bytes); });
}

uint16_t Font::glyphClass(GlyphId glyph) {
    FontErrorContext fontContext(*this);
    util::counted_ptr<GDEFTable> table = gdef(false);
    return table ? table->glyphClass(glyph) : 0;
}

uint16_t Font::markAttachClass(GlyphId glyph) {
    FontErrorContext fontContext(*this);
    util::counted_ptr<GDEFTable> table = gdef(false);
    return table ? table->markAttachClass(glyph) : 0;
}

util::counted_ptr<GPOSTable> Font::gpos(bool required) {
    return decoded(gpos_, Tag("GPOS"), required, [this](const BlockPtr& bytes) { return new GPOSTable(this, bytes); });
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

void Font::extractAllTables(Progress* progress) {
    FontErrorContext fontContext(*this);
    auto tableTask = util::make_counted<ProgressTask>(10, 9);
    auto glyphDataTask = util::make_counted<ProgressTask>(20, 1);
    auto glyphNamesTask = util::make_counted<ProgressTask>(10, 1);
    if (progress != nullptr) {
        progress->addTask(tableTask);
        progress->addTask(glyphDataTask);
        progress->addTask(glyphNamesTask);
    }
    // 'maxp' and 'head' come in with 'hmtx' and 'loca'.
    const std::function<void()> tables[] = {
        [this] { hhea(false); }, [this] { hmtx(false); }, [this] { post(false); },
        [this] { loca(false); }, [this] { cmap(false); }, [this] { os2(false); },
        [this] { gsub(false); }, [this] { gpos(false); }, [this] { gdef(false); },
    };
    for (const std::function<void()>& extract : tables) {
        extract();
        tableTask->advance(1);
    }
    extractGlyphData(progress != nullptr ? glyphDataTask.get() : nullptr);
    extractGlyphNames(progress != nullptr ? glyphNamesTask.get() : nullptr);
}

}  // namespace OpenType
