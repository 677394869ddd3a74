#include "lib/text_clip.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace velto {
namespace {

TEST(ClipUtf8, CutsOnACharacterBoundaryAndMarksTheCut) {
    const std::string s2 = "\xC5\x9F";         // ş, two bytes
    const std::string e4 = "\xF0\x9F\x9B\xB0"; // 🛰, four bytes
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case {
        std::string text;
        std::size_t max;
        std::string clipped;
    };
    const std::vector<Case> cases = {
        {"", 0, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc" + ellipsis},
        {"a" + s2 + s2, 5, "a" + s2 + s2},
        {"a" + s2 + s2, 4, "a" + s2 + ellipsis},
        {"a" + s2 + s2, 2, "a" + ellipsis},
        {e4 + e4, 7, e4 + ellipsis},
        {e4 + e4, 3, ellipsis},
        {std::string(5000, 'x'), 2000, std::string(2000, 'x') + ellipsis},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clip_utf8(c.text, c.max), c.clipped) << c.text << " / " << c.max;
}

TEST(ClipForDisplay, KeepsAtMostTheGivenLines) {
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case {
        std::string text;
        std::size_t max_bytes, max_lines;
        std::string clipped;
    };
    const std::vector<Case> cases = {
        {"a\nb\nc", 100, 3, "a\nb\nc"},
        {"a\nb\nc\n", 100, 3, "a\nb\nc\n" + ellipsis},
        {"a\nb\nc\nd", 100, 2, "a\nb\n" + ellipsis},
        {"\n\n\n\n", 100, 1, "\n" + ellipsis},
        // Lines beyond the byte bound do not count: the byte cut applies.
        {"abcdef\n\n", 4, 1, "abcd" + ellipsis},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clip_for_display(c.text, c.max_bytes, c.max_lines), c.clipped)
            << c.text << " / " << c.max_bytes << " / " << c.max_lines;
}

} // namespace
} // namespace velto
