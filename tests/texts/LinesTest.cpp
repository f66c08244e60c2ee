// Lines of text in any language: where they may break, and the order they are drawn in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/TextLines.h"

namespace {

// One unit a character (UTF-8 continuation bytes do not count).
float characters(const std::string& s) {
    // Only bytes of the form 10xxxxxx are left out: an e with an acute accent is C3 A9, of which
    // C3 counts and A9 does not, giving 1.
    float n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

using Lines = std::vector<std::string>;

TEST(Lines, BreakWhereTheLanguageAllows) {
    struct Case {
        const char* name;
        const char* text;
        float width;
        const char* language;
        Lines expected;
    };
    // The width is inclusive and zero means no limit. The French word, its no-break space and the
    // "!" make exactly 8 and fit in 8. "the quick" is 9 of 10, and adding "brown" would make 15,
    // so the break falls before it.
    const Case cases[] = {
        {"no width: only at newlines", "one two\nthree", 0, "", {"one two", "three"}},
        {"empty", "", 5, "", {""}},
        {"English at spaces, the spaces at the break dropped",
         "the quick brown fox",
         10,
         "en",
         {"the quick", "brown fox"}},
        {"a word wider than the line keeps a line of its own",
         "tessellation of a plane",
         6,
         "en",
         {"tessellation", "of a", "plane"}},
        {"after a hyphen", "power-ups everywhere", 7, "en", {"power-", "ups", "everywhere"}},
        {"never before a French no-break space and its \"!\"",
         "Niveau r\u00e9ussi\u00a0!",
         8,
         "fr",
         {"Niveau", "r\u00e9ussi\u00a0!"}},
        {"between ideographs, with no spaces",
         "\u65e5\u672c\u8a9e\u306e\u6587\u7ae0",
         3,
         "ja",
         {"\u65e5\u672c\u8a9e", "\u306e\u6587\u7ae0"}},
        {"paragraphs wrap on their own", "aa bb\ncc dd", 2, "", {"aa", "bb", "cc", "dd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing characters() as the measure keeps the expected breaks independent of a font.
        EXPECT_EQ(engine::breakLines(c.text, c.width, characters, c.language), c.expected);
    }
}

TEST(Lines, RightToLeftTextIsDrawnInDisplayOrder) {
    struct Case {
        const char* name;
        const char* logical;
        const char* display;
    };
    // Both columns list characters in memory order, so display starts with what is drawn leftmost.
    // In the last case the number moves from the end to the front, yet stays 12 and does not
    // become 21.
    const Case cases[] = {
        {"Latin unchanged", "Level (1): go!", "Level (1): go!"},
        {"Hebrew reversed", "\u05e9\u05dc\u05d5\u05dd", "\u05dd\u05d5\u05dc\u05e9"},
        {"a number inside Hebrew keeps its digits' order", "\u05e9\u05dc 12", "12 \u05dc\u05e9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::displayOrder(c.logical), c.display);
    }
}

}  // namespace
