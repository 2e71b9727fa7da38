#ifndef OPENTYPE_TABLES_DSIG_TABLE_H
#define OPENTYPE_TABLES_DSIG_TABLE_H

#include "opentype/core/memory_block.h"
#include "opentype/file/font_file.h"

namespace OpenType {

// A digital signature table without signatures (version 1): what a font
// that was signed carries once it has been changed, since its signatures no
// longer match it. The signatures of a font are never decoded.
class DSIGTable : public Table {
public:
    explicit DSIGTable(FontFile* font);
    ~DSIGTable() override;

    BlockPtr serialise() override;
    Tag tag() const override;
};

}  // namespace OpenType

#endif
