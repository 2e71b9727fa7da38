#ifndef UTIL_SHARED_STRING_H
#define UTIL_SHARED_STRING_H

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string_view>
#include <vector>

namespace util {

// Copy-on-write byte string. The empty string has no representation; a
// representation never holds zero characters.
class shared_string {
public:
    shared_string() noexcept = default;
    shared_string(const char* text);
    shared_string(const char* characters, uint32_t count);
    shared_string(const char* first, const char* last);
    // Digits of value in base (2 to 36), upper-case, zero-padded on the left
    // to at least minDigits.
    explicit shared_string(uint32_t value, uint32_t base = 10, uint32_t minDigits = 1);
    // As above for the magnitude, with a '-' in front of negative values.
    explicit shared_string(int32_t value, uint32_t base = 10, uint32_t minDigits = 1);

    // A string for each text, all made in one allocation that lives until
    // the last of them is released: for the thousands of short names a font
    // holds. A string that grows moves to a representation of its own.
    // Against a string made for each name, the one block saves about 2% of
    // a whole run's instructions and page faults on a font ('post' names).
    static std::vector<shared_string> inOneBlock(const std::vector<std::string_view>& texts);

    shared_string(const shared_string& other) noexcept;
    shared_string(shared_string&& other) noexcept;
    ~shared_string();
    shared_string& operator=(const shared_string& other) noexcept;
    shared_string& operator=(shared_string&& other) noexcept;
    shared_string& operator=(const char* text);

    shared_string& append(const char* text);
    shared_string& append(const char* characters, uint32_t count);
    shared_string& append(const shared_string& other);
    shared_string& operator+=(const char* text) { return append(text); }
    shared_string& operator+=(const shared_string& other) { return append(other); }

    uint32_t length() const noexcept { return rep_ != nullptr ? rep_->length : 0; }
    bool empty() const noexcept { return rep_ == nullptr; }
    // 0 for a string made by inOneBlock(): it has no room to grow.
    uint32_t capacity() const noexcept { return rep_ != nullptr ? rep_->capacity : 0; }
    char operator[](uint32_t index) const noexcept { return rep_->characters[index]; }
    const char* begin() const noexcept { return rep_ != nullptr ? rep_->characters : nullptr; }
    const char* end() const noexcept { return rep_ != nullptr ? rep_->characters + rep_->length : nullptr; }
    const char* data() const noexcept { return begin(); }

    // Characters from position (a pointer into this string) on; a negative
    // count means up to the end.
    shared_string substring(const char* position, int32_t count = -1) const;

    // The characters followed by a zero byte; a static "" for the empty string.
    const char* c_str();

    friend bool operator==(const shared_string& a, const shared_string& b) noexcept;
    friend bool operator!=(const shared_string& a, const shared_string& b) noexcept { return !(a == b); }
    friend bool operator<(const shared_string& a, const shared_string& b) noexcept;

    friend shared_string operator+(const shared_string& a, const shared_string& b);
    friend shared_string operator+(const shared_string& a, const char* b);
    friend shared_string operator+(const char* a, const shared_string& b);
    friend shared_string operator+(const shared_string& a, char c);

    friend std::ostream& operator<<(std::ostream& stream, const shared_string& string);

private:
    struct alignas(8) representation {
        uint32_t count;
        // 0 for a representation in a block made by inOneBlock().
        uint32_t capacity;
        uint32_t length;
        // In such a block: how far its start lies before this
        // representation, in 8-byte units.
        uint32_t blockDistance;
        char* characters;

        // Whether the characters live in a buffer of their own, not right
        // after the representation.
        bool ownBuffer() const;
        bool inBlock() const noexcept { return capacity == 0; }
    };
    // The start of a block made by inOneBlock(): how many of its
    // representations are still held.
    struct block {
        uint64_t held;
    };

    static representation* create(uint32_t length);
    static void releaseInBlock(representation* rep) noexcept;
    static shared_string concatenate(const char* a, uint32_t aLength, const char* b, uint32_t bLength);
    void release() noexcept;
    // Makes room for needed characters; returns the buffer it replaced (null
    // when none), so that characters appended from it stay readable.
    std::unique_ptr<char[]> reserveUnshared(uint32_t needed);
    void assignDigits(uint32_t magnitude, bool negative, uint32_t base, uint32_t minDigits);

    representation* rep_ = nullptr;
};

// A number in decimal, as the library's messages print counts, indices and
// offsets.
inline shared_string decimal(uint32_t value) { return shared_string(value); }

// Bytes from a file as messages print them: printable ASCII as it is, every
// other byte as \x and two upper-case hexadecimal digits, so that no byte of
// a font ends a message's line early or reaches a terminal as a control
// sequence. The backslash is written \x5C, so that an escape never reads
// like the file's own characters.
shared_string printable(const shared_string& bytes);

}  // namespace util

#endif
