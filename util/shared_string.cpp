/*
 * Text is held in a counted representation that copies of a string share, and a string without
 * characters has no representation at all. Representations come either from create(), one
 * allocation each, or from inOneBlock(), many in a common allocation that is freed with the last
 * of them. The writing methods first see whether the string is the sole holder of a representation
 * outside a block: if so they write in place, otherwise they switch to a copy, so other holders
 * keep their text. The comparisons, joins and printable() at the end build on this.
 */
#include "util/shared_string.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <ostream>
#include <string>

namespace util {

namespace {

// Below 128 characters a buffer grows in steps of 8, from there in steps of 64.
uint32_t capacityFor(uint32_t length) { return length < 128 ? (length + 7) & ~7u : (length + 63) & ~63u; }

// A null pointer counts as an empty text, so the const char* overloads accept it.
uint32_t textLength(const char* text) { return text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0; }

// The alignment of the representations in a block made by inOneBlock(), and
// the unit of their distance from its start.
constexpr size_t blockUnit = 8;

// Rounds up to the next multiple of 8: 9 becomes 16, while 8 stays 8.
size_t paddedToBlockUnit(size_t length) { return (length + blockUnit - 1) & ~(blockUnit - 1); }

// Bytes from 0x80 up fail whichever way char is signed: as negative values at the first test, as
// positive ones at the second. The backslash is excluded because printable() begins its escapes
// with it.
bool printsAsItIs(char character) { return character >= 0x20 && character < 0x7F && character != '\\'; }

}  // namespace

// The characters follow their representation in one allocation; only a
// string that grows beyond its first capacity moves them to a buffer of
// their own.
shared_string::representation* shared_string::create(uint32_t length) {
    // The characters are left unset for the caller to fill. A length of 10 gets a capacity of 16,
    // one of 130 gets 192. The distance of 0 marks a representation outside any block, since
    // inside one it is at least 1.
    uint32_t capacity = capacityFor(length);
    void* memory = ::operator new(sizeof(representation) + capacity);
    return new (memory) representation{1, capacity, length, 0, static_cast<char*>(memory) + sizeof(representation)};
}

// The block: its count, then each representation followed by its
// characters, padded so that the next representation is aligned.
std::vector<shared_string> shared_string::inOneBlock(const std::vector<std::string_view>& texts) {
    static_assert(sizeof(block) % blockUnit == 0 && sizeof(representation) % blockUnit == 0);
    // This pass must add up just what the second one lays out. For "ab", "" and "abcdefghi" the
    // characters take 8 + 16 bytes, held is 2, and the middle string stays without a
    // representation.
    size_t size = sizeof(block);
    uint64_t held = 0;
    for (std::string_view text : texts) {
        if (text.empty()) continue;
        size += sizeof(representation) + paddedToBlockUnit(text.size());
        ++held;
    }
    // Made before the raw memory, as nothing after that allocation can throw and leak it.
    std::vector<shared_string> strings(texts.size());
    if (held == 0) return strings;
    char* memory = static_cast<char*>(::operator new(size));
    new (memory) block{held};
    char* position = memory + sizeof(block);
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty()) continue;
        auto length = static_cast<uint32_t>(texts[i].size());
        // Counted in units of 8 bytes, so that 32 bits reach further into a large block.
        auto distance = static_cast<uint32_t>((position - memory) / blockUnit);
        char* characters = position + sizeof(representation);
        std::memcpy(characters, texts[i].data(), length);
        // The capacity of 0 says that there is no room to grow: the next representation may follow
        // directly.
        strings[i].rep_ = new (position) representation{1, 0, length, distance, characters};
        position = characters + paddedToBlockUnit(length);
    }
    return strings;
}

// Finds the block's start from the representation's own distance. The block counts
// representations, not holders, so one surviving string keeps the memory of all its neighbours.
void shared_string::releaseInBlock(representation* rep) noexcept {
    char* start = reinterpret_cast<char*>(rep) - rep->blockDistance * blockUnit;
    if (--reinterpret_cast<block*>(start)->held == 0) ::operator delete(start);
}

bool shared_string::representation::ownBuffer() const { return characters != reinterpret_cast<const char*>(this + 1); }

shared_string::shared_string(const char* text) : shared_string(text, textLength(text)) {}

shared_string::shared_string(const char* characters, uint32_t count) {
    if (count != 0) {
        rep_ = create(count);
        std::memcpy(rep_->characters, characters, count);
    }
}

shared_string::shared_string(const char* first, const char* last)
    : shared_string(first, static_cast<uint32_t>(last - first)) {}

shared_string::shared_string(uint32_t value, uint32_t base, uint32_t minDigits) {
    assignDigits(value, false, base, minDigits);
}

shared_string::shared_string(int32_t value, uint32_t base, uint32_t minDigits) {
    // Negated as unsigned, because the lowest value has no positive int32_t: -2147483648 gives
    // 2147483648.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    assignDigits(magnitude, value < 0, base, minDigits);
}

// The base must be at least 2 for the division to end, and at most 36 for the letters to suffice.
// Zeros fill up to minDigits, which does not count the sign: 0xC5 in base 16 with 4 digits gives
// "00C5", and -5 in base 10 with 3 gives "-005".
void shared_string::assignDigits(uint32_t magnitude, bool negative, uint32_t base, uint32_t minDigits) {
    uint32_t digits = 1;
    for (uint32_t rest = magnitude / base; rest != 0; rest /= base) ++digits;
    if (digits < minDigits) digits = minDigits;
    uint32_t length = digits + (negative ? 1 : 0);
    rep_ = create(length);
    // Written from the end backwards, as the remainders yield the lowest digit first; once rest is
    // 0 they yield the leading zeros.
    char* position = rep_->characters + length;
    uint32_t rest = magnitude;
    for (uint32_t i = 0; i < digits; ++i) {
        uint32_t digit = rest % base;
        rest /= base;
        *--position = static_cast<char>(digit < 10 ? '0' + digit : 'A' + (digit - 10));
    }
    if (negative) *--position = '-';
}

shared_string::shared_string(const shared_string& other) noexcept : rep_(other.rep_) {
    if (rep_ != nullptr) ++rep_->count;
}

shared_string::shared_string(shared_string&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }

shared_string::~shared_string() { release(); }

void shared_string::release() noexcept {
    if (rep_ != nullptr && --rep_->count == 0) {
        if (rep_->inBlock()) {
            releaseInBlock(rep_);
        } else {
            if (rep_->ownBuffer()) delete[] rep_->characters;
            ::operator delete(rep_);
        }
    }
    rep_ = nullptr;
}

shared_string& shared_string::operator=(const shared_string& other) noexcept {
    // Counted up before the release, so that assigning a string to itself cannot free its
    // representation.
    if (other.rep_ != nullptr) ++other.rep_->count;
    release();
    rep_ = other.rep_;
    return *this;
}

shared_string& shared_string::operator=(shared_string&& other) noexcept {
    if (this != &other) {
        release();
        rep_ = other.rep_;
        other.rep_ = nullptr;
    }
    return *this;
}

// The new representation is made before the old one is released: the text
// may be this string's own characters.
shared_string& shared_string::operator=(const char* text) { return *this = shared_string(text); }

// Makes room for needed characters by doubling, and hands back the buffer it replaced so that the
// caller can still copy from it. The string must be the sole holder and outside a block, where the
// capacity of 0 would never grow by doubling.
std::unique_ptr<char[]> shared_string::reserveUnshared(uint32_t needed) {
    if (rep_->capacity >= needed) return nullptr;
    uint32_t capacity = rep_->capacity;
    while (capacity < needed) capacity *= 2;
    char* characters = new char[capacity];
    std::memcpy(characters, rep_->characters, rep_->length);
    // Characters kept in the representation stay readable anyway.
    std::unique_ptr<char[]> replaced(rep_->ownBuffer() ? rep_->characters : nullptr);
    rep_->characters = characters;
    rep_->capacity = capacity;
    return replaced;
}

shared_string& shared_string::append(const char* characters, uint32_t count) {
    if (count == 0) return *this;
    if (rep_ == nullptr) {
        rep_ = create(count);
        std::memcpy(rep_->characters, characters, count);
    } else if (rep_->count == 1 && !rep_->inBlock()) {
        // The characters may be this string's own, in the buffer replaced.
        std::unique_ptr<char[]> replaced = reserveUnshared(rep_->length + count);
        std::memcpy(rep_->characters + rep_->length, characters, count);
        rep_->length += count;
    } else {
        // The old representation is released after both copies, as the characters appended may lie
        // in it.
        representation* joined = create(rep_->length + count);
        std::memcpy(joined->characters, rep_->characters, rep_->length);
        std::memcpy(joined->characters + rep_->length, characters, count);
        release();
        rep_ = joined;
    }
    return *this;
}

shared_string& shared_string::append(const char* text) { return append(text, textLength(text)); }

shared_string& shared_string::append(const shared_string& other) {
    if (rep_ == nullptr) return *this = other;
    return append(other.begin(), other.length());
}

// The position must point into this string's own characters or to their end. A negative or too
// large count takes the rest: from the third character of "glyph", a count of 10 gives "yph".
shared_string shared_string::substring(const char* position, int32_t count) const {
    if (rep_ == nullptr) return shared_string();
    uint32_t available = static_cast<uint32_t>(end() - position);
    uint32_t taken = count < 0 || static_cast<uint32_t>(count) > available ? available : static_cast<uint32_t>(count);
    return shared_string(position, taken);
}

const char* shared_string::c_str() {
    if (rep_ == nullptr) return "";
    // A shared buffer must not move under its other holders, and in a block the final zero could
    // overwrite the next representation.
    if (rep_->count != 1 || rep_->inBlock()) {
        representation* own = create(rep_->length);
        std::memcpy(own->characters, rep_->characters, rep_->length);
        release();
        rep_ = own;
    }
    // The zero is not part of the length, so 8 characters in a capacity of 8 move to a buffer of
    // 16. The returned pointer holds until the string is next changed or destroyed.
    reserveUnshared(rep_->length + 1);
    rep_->characters[rep_->length] = '\0';
    return rep_->characters;
}

bool operator==(const shared_string& a, const shared_string& b) noexcept {
    return a.length() == b.length() && (a.rep_ == b.rep_ || std::memcmp(a.begin(), b.begin(), a.length()) == 0);
}

// Orders by unsigned bytes, so 0xC3 comes after "z"; where one text begins the other, the shorter
// comes first.
bool operator<(const shared_string& a, const shared_string& b) noexcept {
    uint32_t shorter = a.length() < b.length() ? a.length() : b.length();
    int order = shorter != 0 ? std::memcmp(a.begin(), b.begin(), shorter) : 0;
    return order < 0 || (order == 0 && a.length() < b.length());
}

shared_string shared_string::concatenate(const char* a, uint32_t aLength, const char* b, uint32_t bLength) {
    shared_string result;
    if (aLength + bLength == 0) return result;
    result.rep_ = create(aLength + bLength);
    if (aLength != 0) std::memcpy(result.rep_->characters, a, aLength);
    if (bLength != 0) std::memcpy(result.rep_->characters + aLength, b, bLength);
    return result;
}

// With one side empty the result shares the other's representation instead of copying it.
shared_string operator+(const shared_string& a, const shared_string& b) {
    if (b.empty()) return a;
    if (a.empty()) return b;
    return shared_string::concatenate(a.begin(), a.length(), b.begin(), b.length());
}

shared_string operator+(const shared_string& a, const char* b) {
    uint32_t bLength = textLength(b);
    if (bLength == 0) return a;
    if (a.empty()) return shared_string(b, bLength);
    return shared_string::concatenate(a.begin(), a.length(), b, bLength);
}

shared_string operator+(const char* a, const shared_string& b) {
    uint32_t aLength = textLength(a);
    if (aLength == 0) return b;
    if (b.empty()) return shared_string(a, aLength);
    return shared_string::concatenate(a, aLength, b.begin(), b.length());
}

shared_string operator+(const shared_string& a, char c) {
    return shared_string::concatenate(a.begin(), a.length(), &c, 1);
}

std::ostream& operator<<(std::ostream& stream, const shared_string& string) {
    return stream.write(string.data(), string.length());
}

shared_string printable(const shared_string& bytes) {
    // Text that needs no escape is returned as a shared copy. Otherwise a byte 0xC5 becomes "\xC5"
    // and a backslash "\x5C", so an escape cannot be confused with the text.
    if (std::all_of(bytes.begin(), bytes.end(), printsAsItIs)) return bytes;
    static const char hexDigits[] = "0123456789ABCDEF";
    std::string text;
    for (char character : bytes) {
        if (printsAsItIs(character)) {
            text += character;
        } else {
            // Made unsigned first, since a negative char would index before the digits.
            auto byte = static_cast<unsigned char>(character);
            text += {'\\', 'x', hexDigits[byte >> 4], hexDigits[byte & 15]};
        }
    }
    return shared_string(text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace util
