#ifndef TESTS_SUPPORT_METRIC_TABLES_H
#define TESTS_SUPPORT_METRIC_TABLES_H

#include <cstdint>

#include "opentype/tables/head_table.h"
#include "opentype/tables/hhea_table.h"
#include "opentype/tables/hmtx_table.h"
#include "opentype/tables/loca_table.h"
#include "opentype/tables/maxp_table.h"
#include "support/table_fixtures.h"

namespace testing_support {

// 'hmtx' and 'loca' are sized by other tables; these decode their bytes as
// in a font whose 'hhea', 'head' and 'maxp' hold the given values.

inline OpenType::HmtxTable decodeHmtx(const Bytes& bytes, uint16_t numberOfHMetrics, uint16_t numGlyphs,
                                      OpenType::FontFile* font = nullptr) {
    HheaFields fields;
    fields.numberOfHMetrics = numberOfHMetrics;
    OpenType::HheaTable hhea(nullptr, hheaBytes(fields).pointer());
    OpenType::MaxpTable maxp(nullptr, maxpBytes(numGlyphs).pointer());
    return OpenType::HmtxTable(font, bytes.pointer(), hhea, maxp);
}

inline OpenType::LocaTable decodeLoca(const Bytes& bytes, int16_t indexToLocFormat, uint16_t numGlyphs) {
    HeadFields fields;
    fields.indexToLocFormat = indexToLocFormat;
    OpenType::HeadTable head(nullptr, headBytes(fields).pointer());
    OpenType::MaxpTable maxp(nullptr, maxpBytes(numGlyphs).pointer());
    return OpenType::LocaTable(nullptr, bytes.pointer(), head, maxp);
}

}  // namespace testing_support

#endif
