/*
 * Tests the UTF-8 text helpers in lib/text_clip. They cover clipping to a byte bound with an
 * ellipsis, clipping to a line bound for display, turning a suggested name into a plain file name
 * of bounded size, replacing control characters for display and for titles, and escaping markup.
 * Most tests are a table of input and expected output checked in a loop. Each row's input and
 * bounds are streamed into the failure message, so a failing row can be told apart from the
 * others.
 */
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
    // The ellipsis is added after the kept bytes and is not counted in max. "a"+ş+ş is 5 bytes, so
    // max 5 keeps it whole. Max 4 would split the second ş, so only "a"+ş (3 bytes) is kept. Max 2
    // keeps "a" alone. Two four-byte characters with max 7 keep one, and with max 3 keep none,
    // leaving only the ellipsis.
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
    // The streamed text and bound identify the row, since EXPECT_EQ alone prints only the two
    // compared strings.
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
    // A break at the very end still starts a further (empty) line. So "a\nb\nc\n" has four lines,
    // and max_lines 3 keeps the first three with their breaks and adds the ellipsis. Four bare
    // line feeds with max_lines 1 keep only the first break.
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

TEST(ClipForDisplay, CountsEveryLineBreakTheLayoutHonours) {
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string nel = "\xC2\x85", ls = "\xE2\x80\xA8", ps = "\xE2\x80\xA9";
    struct Case {
        std::string line_break;
        std::string name;
    };
    for (const Case& c : std::vector<Case>{{"\r", "CR"},
                                           {"\r\n", "CR LF"},
                                           {"\v", "VT"},
                                           {"\f", "FF"},
                                           {nel, "NEL"},
                                           {ls, "LS"},
                                           {ps, "PS"}}) {
        // 1999 lines, each ending in the break under test, so every kind is shown to count as
        // exactly one line.
        std::string text;
        for (int i = 0; i < 1999; ++i)
            text += "x" + c.line_break;
        std::string kept;
        for (int i = 0; i < 24; ++i)
            kept += "x" + c.line_break;
        kept += "x\n" + ellipsis;
        // The 25th line is kept, and its end is written as "\n" before the ellipsis whatever break
        // the text used. So for CR the expected text ends in "x\n" plus the ellipsis, not "x\r".
        EXPECT_EQ(clip_for_display(text, 100000, 25), kept) << c.name;
    }
    // CR LF is one break; a mix counts each; bytes that only resemble a
    // break (the ranges U+2020, U+0080 and a lone lead byte) count none.
    EXPECT_EQ(clip_for_display("a\r\nb\r\nc", 100, 3), "a\r\nb\r\nc");
    // CR, VT and LS each end a line, so "c" is the third line. The cut after it ends in "\n" and
    // the ellipsis, and "d" is dropped.
    EXPECT_EQ(clip_for_display("a\rb\vc" + ls + "d", 100, 3), "a\rb\vc\n" + ellipsis);
    const std::string lookalikes = "\xE2\x80\xA0\xC2\x80\xE2";
    EXPECT_EQ(clip_for_display(lookalikes + "\n" + lookalikes, 100, 2),
              lookalikes + "\n" + lookalikes);
}

TEST(PlainFileName, KeepsOnlyAPlainNameOfBoundedSize) {
    const std::string s2 = "\xC5\x9F"; // ş, two bytes
    struct Case {
        std::string suggested;
        std::string name;
    };
    // Only the part after the last "/" or "\\" is kept. Leading dots of that part are stripped, so
    // "../../../../root/.bashrc" becomes "bashrc" and "...gizli..txt" becomes "gizli..txt". A path
    // ending in a separator, or "..", leaves the empty string. The last row, 1+127+4 = 132 bytes,
    // is under the bound and stays whole.
    const std::vector<Case> cases = {
        {"rapor.pdf", "rapor.pdf"},
        {"Yıllık rapor (son).pdf", "Yıllık rapor (son).pdf"},
        {".config/autostart/velto-update.desktop", "velto-update.desktop"},
        {"../../../../root/.bashrc", "bashrc"},
        {"/etc/cron.d/job", "job"},
        {"C:\\Users\\a\\..\\belge.docx", "belge.docx"},
        {"klasor/", ""},
        {"..", ""},
        {"...gizli..txt", "gizli..txt"},
        // Controls, separators and reordering marks go; zero-width joiners of a script stay.
        {"a\nb\tc\x7f\xC2\x9F"
         "d",
         "abcd"},
        {"\xE2\x80\xAE"
         "fdp.exe",
         "fdp.exe"},
        {"x\xE2\x81\xA6y\xE2\x81\xA9\xE2\x80\x8F"
         "z\xE2\x80\xA8",
         "xyz"},
        {"\xE2\x80\xAE.bashrc", "bashrc"},
        {"a\xE2\x80\x8D"
         "b",
         "a\xE2\x80\x8D"
         "b"},
        // Ill-formed UTF-8 (a lone continuation, an overlong "/", a surrogate) is dropped.
        {"a\x80"
         "b\xC0\xAF"
         "c\xED\xA0\x80"
         "d",
         "abcd"},
        {"b" + std::string(127, 's') + s2 + s2, "b" + std::string(127, 's') + s2 + s2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plain_file_name(c.suggested), c.name) << c.suggested;
    // The cut falls on a character boundary.
    std::string two_byte;
    // 200 two-byte characters make 400 bytes, well past the bound.
    for (int i = 0; i < 200; ++i)
        two_byte += s2;
    // A 255-byte cut would fall inside a character, so the result backs off to 254 bytes: 127
    // whole characters.
    EXPECT_EQ(plain_file_name(two_byte).size(), 254u);
    // 20 million one-byte characters cut to exactly 255 bytes.
    EXPECT_EQ(plain_file_name(std::string(20'000'000, 'x')).size(), 255u);
    // The long run of dots is the leading-dot run of the last part and is stripped whole, leaving
    // "a".
    EXPECT_EQ(plain_file_name("dizin/" + std::string(20'000'000, '.') + "a"), "a");
}

TEST(PlainFileName, CutsALongNameInItsStemAndKeepsItsExtension) {
    const std::string s2 = "\xC5\x9F"; // ş, two bytes
    const auto repeat = [](const std::string& text, int times) {
        std::string repeated;
        for (int i = 0; i < times; ++i)
            repeated += text;
        return repeated;
    };
    const std::string long_word(40, 'u');
    struct Case {
        std::string suggested;
        std::string name;
    };
    const std::vector<Case> cases = {
        {std::string(300, 'a') + ".pdf", std::string(251, 'a') + ".pdf"},
        {std::string(300, 'a') + ".tar.gz", std::string(248, 'a') + ".tar.gz"},
        {std::string(20'000'000, 'a') + ".pdf", std::string(251, 'a') + ".pdf"},
        {"arsiv" + std::string(300, 'a') + ".pkg.tar.zst",
         "arsiv" + std::string(238, 'a') + ".pkg.tar.zst"},
        {"rapor." + std::string(300, 'a') + ".PDF", "rapor." + std::string(245, 'a') + ".PDF"},
        // The cut in the stem falls on a character boundary.
        {"ab" + std::string(200, 'x') + repeat(s2, 50) + ".pdf",
         "ab" + std::string(200, 'x') + repeat(s2, 24) + ".pdf"},
        // No extension, or a last part that is no type (a sentence, a long
        // word, a space): the name is cut at its end.
        {std::string(300, 'a'), std::string(255, 'a')},
        {std::string(300, 'a') + "." + long_word, std::string(255, 'a')},
        {std::string(300, 'a') + ".p df", std::string(255, 'a')},
        {std::string(300, 'a') + ".", std::string(255, 'a')},
        // At most three parts count as the extension.
        {std::string(300, 'a') + ".b.c.d.e", std::string(249, 'a') + ".c.d.e"},
    };
    for (const Case& c : cases) {
        const std::string name = plain_file_name(c.suggested);
        // Only the last 20 bytes are shown, since the names run to millions of bytes.
        EXPECT_EQ(name, c.name) << c.suggested.substr(c.suggested.size() - 20);
        EXPECT_LE(name.size(), 255u);
    }
    // An extension that leaves no room for a stem is cut like the rest.
    EXPECT_EQ(plain_file_name("rapor.tar.gz", 5), "rapor");
    EXPECT_EQ(plain_file_name("rapor.tar.gz", 8), "r.tar.gz");
}

TEST(DisplayText, MakesEveryControlASpaceOrALineBreak) {
    const std::string nel = "\xC2\x85", ls = "\xE2\x80\xA8", ps = "\xE2\x80\xA9";
    struct Case {
        std::string text;
        std::string shown;
    };
    // A tab becomes one space, and every line-break kind (CR LF as one) becomes "\n". NUL, other
    // C0 controls, DEL and the C1 range each become one space, so the ESC of "\x1b[31m" turns into
    // a space and leaves "[31m". The input is built with an explicit length of 11 so that its
    // embedded NUL is kept. A lone lead byte is passed through unchanged.
    const std::vector<Case> cases = {
        {"düz metin", "düz metin"},
        {"a\tb\t\tc", "a b  c"},
        {"a\nb\r\nc\rd\ve\ff" + nel + "g" + ls + "h" + ps + "i", "a\nb\nc\nd\ne\nf\ng\nh\ni"},
        {std::string("a\0b\x01\x1b[31mc\x7f", 11) + "d\xC2\x80\xC2\x9F" + "e",
         std::string("a b  [31mc ") + "d  e"},
        // Look-alike bytes and other characters stay as they are.
        {"\xE2\x80\xA0\xC2\xA0\xE2\x80\x8B", "\xE2\x80\xA0\xC2\xA0\xE2\x80\x8B"},
        {"\xC2", "\xC2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(display_text(c.text), c.shown) << c.text;
    // The output is not shortened: 1999 tabs give 1999 spaces.
    EXPECT_EQ(display_text(std::string(1999, '\t')), std::string(1999, ' '));
}

TEST(TitleText, PutsEveryControlAndLineBreakOnOneLine) {
    // Unlike display_text, each line break becomes one space: CR LF gives a single space, and so
    // do LS and ESC, while two tabs give two spaces.
    EXPECT_EQ(title_text("Başlık\t\tiki\r\nüç\xE2\x80\xA8son\x1b"), "Başlık  iki üç son ");
    EXPECT_EQ(title_text(std::string(196, '\t')), std::string(196, ' '));
}

TEST(EscapeMarkup, WritesTheThreeMarkupCharactersAsEntities) {
    // Only <, > and & are replaced; the double quotes stay as they are.
    EXPECT_EQ(escape_markup("<b>1 & 2</b> <a href=\"file:///etc/passwd\">x</a>"),
              "&lt;b&gt;1 &amp; 2&lt;/b&gt; &lt;a href=\"file:///etc/passwd\"&gt;x&lt;/a&gt;");
    // An existing entity is escaped again, so text that is already escaped must not pass through
    // here a second time.
    EXPECT_EQ(escape_markup("&amp; düz metin"), "&amp;amp; düz metin");
    EXPECT_EQ(escape_markup(""), "");
}

} // namespace
} // namespace velto
