// Every glyph of real fonts, decoded, re-encoded and decoded again, against
// fontTools as the independent reader.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "opentype/font/font.h"
#include "opentype/glyf/composite_glyph.h"
#include "opentype/glyf/glyph.h"
#include "opentype/glyf/simple_glyph.h"
#include "support/font_builder.h"
#include "support/glyph_points.h"
#include "support/recording_font.h"
#include "support/written_glyph.h"

namespace {

using OpenType::Glyph;
using OpenType::GlyphPtr;

bool exists(const std::string& path) { return std::ifstream(path).good(); }

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char digits[3];
    for (uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// The same text dump_glyphs.py writes for the glyph's structure.
std::string describe(Glyph& glyph) {
    std::ostringstream text;
    if (glyph.isComposite()) {
        text << "C";
        const char* separator = " ";
        for (const OpenType::ComponentPtr& component : *glyph.components()) {
            const OpenType::Transform& t = component->transform();
            text << separator << "g" << component->glyphIndex() << " f" << component->flags();
            if (component->parentPoint() < 0)
                text << " xy " << component->offset().dx << " " << component->offset().dy;
            else
                text << " pt " << component->parentPoint() << " " << component->childPoint();
            text << " t " << t.xscale << " " << t.scale01 << " " << t.scale10 << " " << t.yscale;
            separator = " ; ";
        }
        std::optional<std::vector<uint8_t>> instructions = testing_support::writtenInstructions(glyph);
        text << " I " << (instructions ? hex(*instructions) : "-");
    } else if (glyph.isEmpty()) {
        text << "E";
    } else {
        text << "S";
        const char* contourSeparator = " ";
        for (const testing_support::Contour& contour : testing_support::contoursOf(glyph.points())) {
            text << contourSeparator;
            const char* pointSeparator = "";
            for (const OpenType::GlyphPoint& point : contour) {
                text << pointSeparator << point.x << "," << point.y << "," << (point.onCurve ? 1 : 0);
                pointSeparator = " ";
            }
            contourSeparator = " | ";
        }
        text << " I " << hex(*testing_support::writtenInstructions(glyph));
    }
    return text.str();
}

// The glyph as the font will store it: its bytes decoded anew.
GlyphPtr reencoded(OpenType::Font& font, Glyph& glyph) {
    OpenType::BlockPtr block = util::make_counted<OpenType::MemoryBlock>();
    OpenType::DataWriter writer(block);
    glyph.calculateBounds();
    glyph.write(writer);
    if (block->length() == 0) return util::make_counted<Glyph>(glyph.name(), glyph.metric());
    OpenType::DataPointer data(block);
    int16_t numberOfContours = data.readInt16();
    GlyphPtr result;
    OpenType::DataWriter copies(util::make_counted<OpenType::MemoryBlock>());
    if (numberOfContours < 0)
        result = util::make_counted<OpenType::CompositeGlyph>(&font, glyph.name(), glyph.metric(), data);
    else
        result = util::make_counted<OpenType::SimpleGlyph>(glyph.name(), glyph.metric(),
                                                           static_cast<uint16_t>(numberOfContours), data, copies);
    EXPECT_TRUE(data.atEnd());
    return result;
}

struct Reference {
    std::string structure;
    double box[4];
};

std::vector<Reference> readReferences(const std::string& path) {
    std::vector<Reference> references;
    std::ifstream input(path);
    std::string line;
    while (std::getline(input, line)) {
        size_t tab = line.find('\t');
        Reference reference{line.substr(0, tab), {}};
        std::istringstream box(line.substr(tab + 1));
        for (double& value : reference.box) box >> value;
        references.push_back(reference);
    }
    return references;
}

// Has fontTools dump the font's glyphs into a file; returns its path.
std::string dumpGlyphs(const std::string& fontPath) {
    const std::string dump = testing_support::temporaryDirectory() + "/glyphs.txt";
    const std::string command = "/usr/bin/python3 '" QUILVANE_SOURCE_DIR "/tests/opentype/glyf/dump_glyphs.py' '" +
                                fontPath + "' '" + dump + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return dump;
}

class RealFontGlyphs : public ::testing::TestWithParam<const char*> {};

TEST_P(RealFontGlyphs, RoundTripAndBoundsAgreeWithFontTools) {
    const std::string path = GetParam();
    if (!exists(path)) GTEST_SKIP() << path << " is not installed";
    if (std::system("/usr/bin/python3 -c 'import fontTools' 2>/dev/null") != 0) GTEST_SKIP() << "no fontTools";
    std::vector<Reference> references = readReferences(dumpGlyphs(path));

    testing_support::RecordingFont font;
    font.read(path.c_str());
    ASSERT_EQ(font.numGlyphs(), references.size());
    int mismatches = 0;
    for (uint16_t i = 0; i < references.size() && mismatches < 5; ++i) {
        GlyphPtr glyph = font.glyph(i);
        GlyphPtr again = reencoded(font, *glyph);
        const Reference& reference = references[i];
        if (describe(*again) != reference.structure) {
            ++mismatches;
            ADD_FAILURE() << "glyph " << i << "\n ours:      " << describe(*again)
                          << "\n fontTools: " << reference.structure;
        }
        // fontTools' box is the exact one of the real-valued curves. Ours
        // differs in two ways, each by less than a unit: an implied on-curve
        // point is the midpoint halved toward zero (off by at most 0.5, which
        // moves any point of the curves by at most as much), and a curve
        // extreme is a quotient truncated toward zero (off by less than 1).
        // So every side lies strictly within 1.5 units of the exact one.
        const OpenType::BoundingBox& box = glyph->bounds();
        const int16_t ours[4] = {box.xMin, box.yMin, box.xMax, box.yMax};
        for (int side = 0; side < 4; ++side) {
            if (std::fabs(ours[side] - reference.box[side]) >= 1.5) {
                ++mismatches;
                ADD_FAILURE() << "glyph " << i << " side " << side << ": ours " << ours[side] << ", fontTools "
                              << reference.box[side];
            }
        }
    }
    EXPECT_TRUE(font.warnings.empty());

    // The font written from the glyph objects reads back in fontTools as the
    // original did.
    const std::string written = testing_support::temporaryDirectory() + "/written.ttf";
    font.write(written.c_str());
    std::vector<Reference> rewritten = readReferences(dumpGlyphs(written));
    ASSERT_EQ(rewritten.size(), references.size());
    for (size_t i = 0; i < references.size() && mismatches < 5; ++i) {
        if (rewritten[i].structure != references[i].structure) {
            ++mismatches;
            ADD_FAILURE() << "written glyph " << i << "\n written:  " << rewritten[i].structure
                          << "\n original: " << references[i].structure;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, RealFontGlyphs,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
                                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));

}  // namespace
