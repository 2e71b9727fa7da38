/*
 * Checks how an error's text is put together from the contexts alive when the exception is built
 * and the pieces added to it afterwards. A context counts for as long as its object is in scope,
 * so the tests declare contexts before the exception and let the end of the scope remove them. The
 * expected form is the innermost font, then the other contexts from outer to inner joined by
 * commas, a colon, the messages joined by semicolons and a full stop.
 */
#include "opentype/core/exception.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "opentype/file/font_file.h"

namespace {

std::string str(const util::shared_string& s) { return std::string(s.begin(), s.end()); }

class NamedFont : public OpenType::FontFile {
public:
    explicit NamedFont(const char* name) {
        // The container takes its name from the file it reads; a missing file
        // still sets it.
        try {
            read(name);
        } catch (const OpenType::Exception&) {
        }
    }
    void warning(const util::counted_ptr<OpenType::Exception>&) override {}
};

TEST(Exception, PrintsTheExamplesOfItsForm) {
    EXPECT_EQ(str(OpenType::Exception("Invalid file format").text()), ": Invalid file format.");
    {
        OpenType::ErrorContext context("Reading from file \"glyphlist.txt\"");
        EXPECT_EQ(str(OpenType::Exception("Invalid file format").text()),
                  "Reading from file \"glyphlist.txt\": Invalid file format.");
    }
    NamedFont font("/nonexistent/in.ttf");
    OpenType::FontErrorContext fontContext(font);
    OpenType::ErrorContext context("extracting 'head' table");
    EXPECT_EQ(str(OpenType::Exception("Unknown table version 20000").text()),
              "Font \"/nonexistent/in.ttf\", extracting 'head' table: Unknown table version 20000.");
}

TEST(Exception, CapturesNestedContextsAtConstruction) {
    // All three contexts are gone once the lambda returns, so the text can name them only if the
    // exception recorded them while it was built.
    auto make = [] {
        OpenType::ErrorContext a("one");
        OpenType::ErrorContext b("two");
        OpenType::ErrorContext c("three");
        return OpenType::Exception("failed");
    };
    OpenType::Exception exception = make();
    EXPECT_EQ(str(exception.text()), "one, two, three: failed.");
    // Nothing of the lambda's contexts may linger, so a new exception starts with the bare colon.
    EXPECT_EQ(str(OpenType::Exception("later").text()), ": later.");
}

TEST(Exception, NamesOnlyTheInnermostFont) {
    NamedFont outer("/nonexistent/outer.ttf");
    NamedFont inner("/nonexistent/inner.ttf");
    OpenType::FontErrorContext a(outer);
    OpenType::FontErrorContext b(inner);
    EXPECT_EQ(str(OpenType::Exception("m").text()), "Font \"/nonexistent/inner.ttf\": m.");
}

TEST(Exception, FontWithoutNameGivesEmptyQuotes) {
    NamedFont font("");
    OpenType::FontErrorContext context(font);
    EXPECT_EQ(str(OpenType::Exception("m").text()), "Font \"\": m.");
}

TEST(Exception, AddedPiecesFollowTheMessage) {
    OpenType::Exception exception("A");
    exception.addMessage("B");
    EXPECT_EQ(str(exception.text()), ": A; B.");
    // An empty piece still gets its separator, which leaves a blank before the full stop.
    exception.addMessage(util::shared_string());
    EXPECT_EQ(str(exception.text()), ": A; B; .");
    EXPECT_STREQ(exception.what(), "OpenType Font error");
    std::ostringstream out;
    out << exception;
    EXPECT_EQ(out.str(), ": A; B; .");
}

}  // namespace
