#ifndef OPENTYPE_CORE_DIAGNOSTICS_H
#define OPENTYPE_CORE_DIAGNOSTICS_H

#include <cstddef>
#include <vector>

#include "opentype/core/exception.h"
#include "util/counted_ptr.h"

namespace OpenType {

// The warnings that decoding a structure handed out and the error it failed
// with, kept so that a later reference to the structure gives them again
// without decoding it again. Given again, each reads as a fresh decoding at
// that reference would give it: the context lines of the scopes open there,
// then the lines the decoding itself opened, then its messages.
class Diagnostics {
public:
    // For a decoding under the scopes open now.
    Diagnostics() : outerLines_(Exception::openContextLines()) {}

    void addWarning(const util::counted_ptr<Exception>& warning) { warnings_.push_back(warning); }
    void setError(const Exception& error) { error_ = util::make_counted<Exception>(error); }
    bool failed() const noexcept { return static_cast<bool>(error_); }

    // Hands each warning to warn.
    template <class Warn>
    void replayWarnings(Warn&& warn) const {
        const std::vector<util::counted_ptr<Exception>>& again = raisedAgain();
        for (size_t i = 0; i < warnings_.size(); ++i) warn(again[i]);
    }
    // The error; only for diagnostics that failed.
    const util::counted_ptr<Exception>& errorAgain() const { return raisedAgain().back(); }
    // Hands each warning to warn, then throws the error, if there is one.
    template <class Warn>
    void replay(Warn&& warn) const {
        replayWarnings(warn);
        if (error_) throw Exception(*errorAgain());
    }

private:
    // The warnings, then the error, as raised under the open scopes. A
    // structure met again and again (a failed 'GDEF' at every glyph element)
    // is met under the same scopes: those of the last time are handed out
    // again, with their text made once, while they read the same.
    const std::vector<util::counted_ptr<Exception>>& raisedAgain() const;

    size_t outerLines_;
    std::vector<util::counted_ptr<Exception>> warnings_;
    util::counted_ptr<Exception> error_;
    mutable std::vector<util::counted_ptr<Exception>> again_;
    mutable size_t againLines_ = 0;
};

}  // namespace OpenType

#endif
