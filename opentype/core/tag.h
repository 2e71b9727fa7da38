#ifndef OPENTYPE_CORE_TAG_H
#define OPENTYPE_CORE_TAG_H

#include <cstdint>

#include "util/shared_string.h"

namespace OpenType {

// A four-character tag kept as its bytes in file order.
class Tag {
public:
    constexpr Tag() noexcept = default;
    // From exactly four characters, for example Tag("cvt ").
    constexpr Tag(const char (&text)[5]) noexcept
        : bytes_{static_cast<uint8_t>(text[0]), static_cast<uint8_t>(text[1]), static_cast<uint8_t>(text[2]),
                 static_cast<uint8_t>(text[3])} {}
    constexpr Tag(uint8_t a, uint8_t b, uint8_t c, uint8_t d) noexcept : bytes_{a, b, c, d} {}

    constexpr uint8_t operator[](int index) const noexcept { return bytes_[index]; }
    const uint8_t* bytes() const noexcept { return bytes_; }
    constexpr bool isZero() const noexcept { return (bytes_[0] | bytes_[1] | bytes_[2] | bytes_[3]) == 0; }

    // The characters without trailing blanks, but at least one, as messages
    // print them (util::printable).
    util::shared_string text() const;

    // Unsigned byte order, stopping at the first zero byte.
    friend constexpr bool operator<(const Tag& a, const Tag& b) noexcept { return compare(a, b) < 0; }
    friend constexpr bool operator==(const Tag& a, const Tag& b) noexcept { return compare(a, b) == 0; }
    friend constexpr bool operator!=(const Tag& a, const Tag& b) noexcept { return compare(a, b) != 0; }

private:
    static constexpr int compare(const Tag& a, const Tag& b) noexcept {
        for (int i = 0; i < 4; ++i) {
            if (a.bytes_[i] != b.bytes_[i]) return a.bytes_[i] < b.bytes_[i] ? -1 : 1;
            if (a.bytes_[i] == 0) return 0;
        }
        return 0;
    }

    uint8_t bytes_[4] = {0, 0, 0, 0};
};

}  // namespace OpenType

#endif
