#ifndef OPENTYPE_CORE_EXCEPTION_H
#define OPENTYPE_CORE_EXCEPTION_H

#include <cstddef>
#include <exception>
#include <iosfwd>
#include <vector>

#include "util/shared_string.h"

namespace OpenType {

// What the error context needs of a font: the name of its file. The font
// file container implements it.
class NamedFont {
public:
    virtual const util::shared_string& fileName() const noexcept = 0;

protected:
    ~NamedFont() = default;
};

// The library's one error type. It captures the font and context stacks when
// it is constructed, so it names where it arose after those scopes are gone.
class Exception : public std::exception {
public:
    explicit Exception(const util::shared_string& message);

    void addMessage(const util::shared_string& piece) {
        messages_.push_back(piece);
        text_ = util::shared_string();
    }

    // How many context lines a new exception takes from the open scopes.
    static size_t openContextLines();
    // This exception as if raised again here: the context lines of the open
    // scopes, then its own lines after the first outerLines of them (the
    // openContextLines() of where it was recorded), then its messages.
    Exception raisedAgain(size_t outerLines) const;
    // Whether the open scopes give the first openLines context lines of this
    // exception and no others: raised again here, it would read the same.
    bool opensWithOpenScopes(size_t openLines) const;

    const std::vector<util::shared_string>& contextLines() const noexcept { return contextLines_; }
    const std::vector<util::shared_string>& messages() const noexcept { return messages_; }

    // Context lines joined by ", ", then ": ", then the pieces joined by "; ",
    // then a full stop.
    util::shared_string text() const;
    const char* what() const noexcept override;

    friend std::ostream& operator<<(std::ostream& stream, const Exception& exception);

private:
    std::vector<util::shared_string> contextLines_;
    std::vector<util::shared_string> messages_;
    // Made on first use: a failure handed out again is printed again.
    mutable util::shared_string text_;
};

// Names one step of work for the exceptions raised inside its scope.
class ErrorContext {
public:
    explicit ErrorContext(const util::shared_string& line);
    ~ErrorContext();
    ErrorContext(const ErrorContext&) = delete;
    ErrorContext& operator=(const ErrorContext&) = delete;
};

// Names the font being worked on; only the innermost one is reported.
class FontErrorContext {
public:
    explicit FontErrorContext(const NamedFont& font);
    ~FontErrorContext();
    FontErrorContext(const FontErrorContext&) = delete;
    FontErrorContext& operator=(const FontErrorContext&) = delete;
};

}  // namespace OpenType

#endif
