// The shell paints GTK's popups with the page's theme colours, copied into its
// own table: the table must say what the style sheet's tokens say, theme by
// theme, and know every theme the page offers.
#include "lib/theme_colours.hpp"
#include "support/file_text.hpp"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>

namespace velto {
namespace {

const std::filesystem::path kSourceDir = VELTO_SOURCE_DIR;

using Tokens = std::map<std::string, std::string>; // "--velto-bg" -> "#0b1d3a"

// The tokens of each block of the sheet: ":root" and each theme key.
std::map<std::string, Tokens> sheet_tokens() {
    const std::string sheet = test::file_text(kSourceDir / "web/src/styles/tokens.css");
    std::map<std::string, Tokens> blocks;
    const std::regex block(R"re((:root|\[data-theme="([a-z]+)"\])\s*\{([^}]*)\})re");
    const std::regex token(R"re((--velto-[a-z0-9-]+):\s*(#[0-9a-fA-F]+);)re");
    for (std::sregex_iterator b(sheet.begin(), sheet.end(), block), end; b != end; ++b) {
        const std::string name = (*b)[2].matched ? (*b)[2].str() : "blueprint";
        const std::string body = (*b)[3].str();
        for (std::sregex_iterator t(body.begin(), body.end(), token); t != end; ++t)
            blocks[name][(*t)[1].str()] = (*t)[2].str();
    }
    return blocks;
}

TEST(ThemeColours, AreTheStyleSheetsTokensForEveryTheme) {
    const auto blocks = sheet_tokens();
    ASSERT_EQ(blocks.size(), theme_colours().size());
    const Tokens& root = blocks.at("blueprint");
    for (const ThemeColours& theme : theme_colours()) {
        SCOPED_TRACE(std::string(theme.key));
        ASSERT_TRUE(blocks.contains(std::string(theme.key)));
        const Tokens& own = blocks.at(std::string(theme.key));
        const auto token = [&](const char* name) {
            const auto found = own.find(name);
            return found != own.end() ? found->second : root.at(name);
        };
        EXPECT_EQ(theme.bg, token("--velto-bg"));
        EXPECT_EQ(theme.surface, token("--velto-surface-2"));
        EXPECT_EQ(theme.border, token("--velto-border-strong"));
        EXPECT_EQ(theme.text, token("--velto-text"));
        EXPECT_EQ(theme.accent, token("--velto-accent"));
        EXPECT_EQ(theme.on_accent, token("--velto-on-accent"));
        // The page names its theme to the shell by this background.
        EXPECT_EQ(theme_with_background(token("--velto-bg")), &theme);
    }
    EXPECT_EQ(theme_colours().front().key, "blueprint");
    EXPECT_EQ(theme_with_background("#F7F3E8"), theme_with_background("#f7f3e8"));
    EXPECT_EQ(theme_with_background("#000000"), nullptr);
}

} // namespace
} // namespace velto
