#include "opentype/layout/anchor.h"

#include "opentype/core/exception.h"

namespace OpenType {

Anchor::~Anchor() = default;

Anchor::Anchor(DataPointer data) {
    data.advance(2);  // format
    x_ = data.readInt16();
    y_ = data.readInt16();
}

ContourPointAnchor::ContourPointAnchor(DataPointer data) : Anchor(data) { anchorPoint_ = (data + 6).readUInt16(); }

AnchorPtr readAnchor(DataPointer data) {
    uint16_t format = (data + 0).readUInt16();
    switch (format) {
        case 1:
        case 3:
            return util::make_counted<CoordinateAnchor>(data);
        case 2:
            return util::make_counted<ContourPointAnchor>(data);
        default:
            throw Exception("Invalid anchor format " + util::shared_string(uint32_t(format)));
    }
}

}  // namespace OpenType
