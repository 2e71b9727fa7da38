#ifndef TESTS_SUPPORT_ERROR_MESSAGE_H
#define TESTS_SUPPORT_ERROR_MESSAGE_H

#include <string>

#include "opentype/core/exception.h"

namespace testing_support {

// The message pieces, joined by "; ", of the OpenType::Exception that action
// throws; "no error" when it throws none.
template <class Action>
std::string errorMessage(Action action) {
    try {
        action();
    } catch (const OpenType::Exception& error) {
        std::string text;
        for (const util::shared_string& piece : error.messages()) {
            if (!text.empty()) text += "; ";
            text.append(piece.begin(), piece.end());
        }
        return text;
    }
    return "no error";
}

}  // namespace testing_support

#endif
