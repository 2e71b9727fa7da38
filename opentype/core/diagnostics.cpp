/*
 * Raises the recorded diagnostics again under the open scopes, keeping the copies until those
 * scopes read differently.
 */
#include "opentype/core/diagnostics.h"

namespace OpenType {

const std::vector<util::counted_ptr<Exception>>& Diagnostics::raisedAgain() const {
    // Checking one entry is enough, since all were rebuilt under the same scopes.
    if (!again_.empty() && again_.back()->opensWithOpenScopes(againLines_)) return again_;
    again_.clear();
    againLines_ = Exception::openContextLines();
    for (const util::counted_ptr<Exception>& warning : warnings_)
        again_.push_back(util::make_counted<Exception>(warning->raisedAgain(outerLines_)));
    // Goes last because errorAgain() takes back().
    if (error_) again_.push_back(util::make_counted<Exception>(error_->raisedAgain(outerLines_)));
    return again_;
}

}  // namespace OpenType
