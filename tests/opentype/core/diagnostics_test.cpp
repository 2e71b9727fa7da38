/*
 * Checks that the warnings and the error gathered in a Diagnostics come back on replay under the
 * scopes open at the replay, not those open when it was made. One helper builds such an object
 * under nested scopes and returns it after they have closed; another turns a replay into lines for
 * the tests to compare. Replaying leaves the object as it was, so the same one is replayed several
 * times.
 */
#include "opentype/core/diagnostics.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using OpenType::Diagnostics;
using OpenType::ErrorContext;
using OpenType::Exception;

std::string str(const util::shared_string& s) { return std::string(s.begin(), s.end()); }

// A decoding under "first", which opens "subtable", warns and fails.
Diagnostics failedDecoding() {
    ErrorContext outer("first");
    Diagnostics diagnostics;
    // Opened after the Diagnostics, so it counts as part of the decoding and stays in the replayed
    // lines, while "first", opened before it, gives way to the scopes of the replay.
    ErrorContext inner("subtable");
    diagnostics.addWarning(util::make_counted<Exception>("Odd count"));
    diagnostics.setError(Exception("Bad offset"));
    return diagnostics;
}

// The lines that replaying gives: the warnings, then the error.
std::vector<std::string> replayed(const Diagnostics& diagnostics) {
    std::vector<std::string> lines;
    try {
        diagnostics.replay([&](const util::counted_ptr<Exception>& warning) { lines.push_back(str(warning->text())); });
    } catch (const Exception& error) {
        lines.push_back(str(error.text()));
    }
    return lines;
}

TEST(Diagnostics, GivesWhatTheDecodingGaveUnderTheScopesOfEachReference) {
    Diagnostics diagnostics = failedDecoding();
    EXPECT_TRUE(diagnostics.failed());
    // Under the same scopes again and again, then others, then none.
    for (const char* scope : {"second", "second", "third", ""}) {
        std::optional<ErrorContext> context;
        if (*scope != '\0') context.emplace(scope);
        std::string prefix = *scope != '\0' ? std::string(scope) + ", subtable: " : "subtable: ";
        EXPECT_EQ(replayed(diagnostics), (std::vector<std::string>{prefix + "Odd count.", prefix + "Bad offset."}))
            << scope;
    }
}

TEST(Diagnostics, WithoutAnErrorOnlyWarns) {
    ErrorContext outer("first");
    Diagnostics diagnostics;
    diagnostics.addWarning(util::make_counted<Exception>("Odd count"));
    EXPECT_FALSE(diagnostics.failed());
    // "first" is still open here, and it must appear once, not twice.
    EXPECT_EQ(replayed(diagnostics), std::vector<std::string>{"first: Odd count."});
}

}  // namespace
