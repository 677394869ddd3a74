/*
 * Tests trim, trim_front and trim_back against the sets kBlanks, kBlanksAndLineEnd and
 * kWhiteSpace. Each row gives the expected result for both ends, for the front only and for the
 * back only.
 */
#include "lib/text_trim.hpp"

#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(TextTrim, DropsOnlyTheNamedCharactersAndOnlyFromTheEnds) {
    const struct {
        const char* name;
        std::string_view text, chars;
        std::string_view both, front, back;
    } cases[] = {
        {"blanks", " \t a \t b \t ", kBlanks, "a \t b", "a \t b \t ", " \t a \t b"},
        {"blanks leave line ends", "\r\n a \r\n", kBlanks, "\r\n a \r\n", "\r\n a \r\n",
         "\r\n a \r\n"},
        {"a header line's end", " v \r\n", kBlanksAndLineEnd, "v", "v \r\n", " v"},
        {"all white space", "\f\v\n x\ty \r\t", kWhiteSpace, "x\ty", "x\ty \r\t", "\f\v\n x\ty"},
        {"nothing but trimmed characters", " \t\t ", kBlanks, "", "", ""},
        {"empty", "", kWhiteSpace, "", "", ""},
        {"nothing to trim", "a b", kWhiteSpace, "a b", "a b", "a b"},
        {"one character", "x", kBlanks, "x", "x", "x"},
    };
    // SCOPED_TRACE adds the case name to every failure in this iteration. The rows show that
    // kBlanks leaves CR and LF in place, that inner characters are never touched, and that input
    // made only of trimmed characters gives an empty view.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trim(c.text, c.chars), c.both);
        EXPECT_EQ(trim_front(c.text, c.chars), c.front);
        EXPECT_EQ(trim_back(c.text, c.chars), c.back);
    }
}

} // namespace
} // namespace velto
