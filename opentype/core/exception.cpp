/*
 * Builds error texts from a message and the scopes open when it is raised. Scope objects push a
 * font or a line on one of two shared stacks and pop the last entry when destroyed, so they must
 * close in reverse order. An exception copies the lines at construction, which keeps its text
 * complete after the scopes have unwound.
 */
#include "opentype/core/exception.h"

#include <algorithm>
#include <cstddef>
#include <ostream>

namespace OpenType {

namespace {

// Process-wide and unguarded: the program is single-threaded.
// The fonts, not their names: a font outlives its scopes, and the name is
// copied only when an exception is raised.
std::vector<const NamedFont*>& fontStack() {
    static std::vector<const NamedFont*> stack;
    return stack;
}

std::vector<util::shared_string>& contextStack() {
    static std::vector<util::shared_string> stack;
    return stack;
}

void appendJoined(util::shared_string& text, const std::vector<util::shared_string>& parts, const char* separator) {
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) text += separator;
        text += parts[i];
    }
}

const char fontLinePrefix[] = "Font \"";

util::shared_string fontLine(const util::shared_string& fileName) { return fontLinePrefix + fileName + "\""; }

bool isFontLine(const util::shared_string& line, const util::shared_string& fileName) {
    // The sizeof counts the terminating null, hence the 1 taken off: the prefix has 6 characters,
    // and the line for "a.ttf" has 6 + 5 + 1 = 12.
    const uint32_t prefixLength = sizeof fontLinePrefix - 1;
    // The length is compared first, which keeps the later reads within the line.
    return line.length() == prefixLength + fileName.length() + 1 &&
           std::equal(fontLinePrefix, fontLinePrefix + prefixLength, line.begin()) &&
           std::equal(fileName.begin(), fileName.end(), line.begin() + prefixLength) && line.end()[-1] == '"';
}

}  // namespace

Exception::Exception(const util::shared_string& message) {
    const auto& fonts = fontStack();
    const auto& context = contextStack();
    contextLines_.reserve(context.size() + 1);
    // Only the innermost font is named, while the context lines opened under outer fonts stay.
    if (!fonts.empty()) contextLines_.push_back(fontLine(fonts.back()->fileName()));
    contextLines_.insert(contextLines_.end(), context.begin(), context.end());
    messages_.push_back(message);
}

// Must agree with the constructor: nested fonts count as one line.
size_t Exception::openContextLines() { return (fontStack().empty() ? 0 : 1) + contextStack().size(); }

// The new exception starts with the lines of the scopes open now, then takes its own lines after
// the first outerLines. With 3 lines, outerLines 2 and one scope open, the result has 1 + 1 = 2.
// outerLines must not exceed the number of lines.
Exception Exception::raisedAgain(size_t outerLines) const {
    Exception again(messages_[0]);
    again.contextLines_.insert(again.contextLines_.end(), contextLines_.begin() + outerLines, contextLines_.end());
    again.messages_ = messages_;
    return again;
}

bool Exception::opensWithOpenScopes(size_t openLines) const {
    if (openLines != openContextLines() || contextLines_.size() < openLines) return false;
    const auto& fonts = fontStack();
    const auto& context = contextStack();
    size_t line = 0;
    if (!fonts.empty() && !isFontLine(contextLines_[line++], fonts.back()->fileName())) return false;
    return std::equal(context.begin(), context.end(), contextLines_.begin() + static_cast<std::ptrdiff_t>(line));
}

// Built at the first call and kept, giving for example: Font "a.ttf", glyph 5: first message;
// second message.
util::shared_string Exception::text() const {
    if (!text_.empty()) return text_;
    appendJoined(text_, contextLines_, ", ");
    text_ += ": ";
    appendJoined(text_, messages_, "; ");
    text_ += ".";
    return text_;
}

const char* Exception::what() const noexcept { return "OpenType Font error"; }

std::ostream& operator<<(std::ostream& stream, const Exception& exception) { return stream << exception.text(); }

ErrorContext::ErrorContext(const util::shared_string& line) { contextStack().push_back(line); }

ErrorContext::~ErrorContext() { contextStack().pop_back(); }

FontErrorContext::FontErrorContext(const NamedFont& font) { fontStack().push_back(&font); }

FontErrorContext::~FontErrorContext() { fontStack().pop_back(); }

}  // namespace OpenType
