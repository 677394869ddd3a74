// The command contract is written in three places: the back end's table, the
// page's command map (web/src/lib/bridge.ts) and the command reference
// (docs/commands.md). They must name the same commands, and the back end and the
// reference must agree on each command's mode.
#include "app/dispatcher.hpp"
#include "support/file_text.hpp"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace velto {
namespace {

using Modes = std::map<std::string, std::string>; // name -> "sync" / "task"

const std::filesystem::path kSourceDir = VELTO_SOURCE_DIR;

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

Modes table_modes() {
    Modes modes;
    for (const CommandEntry& entry : builtin_commands())
        modes[std::string(entry.name)] = entry.mode == CommandMode::sync ? "sync" : "task";
    return modes;
}

// The rows of the reference's "## Commands" table: | `name` | arguments | mode | …
Modes documented_modes(const std::string& markdown) {
    Modes modes;
    std::istringstream lines(markdown);
    std::string line;
    bool in_section = false;
    while (std::getline(lines, line)) {
        if (line.starts_with("#")) {
            in_section = line == "## Commands";
            continue;
        }
        if (!in_section || !line.starts_with("| `")) continue;
        std::vector<std::string> cells;
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');)
            cells.push_back(trimmed(cell));
        if (cells.size() < 3) continue;
        modes[cells[0].substr(1, cells[0].size() - 2)] = cells[2];
    }
    return modes;
}

// The keys of the page's `export interface Commands { … }`.
std::set<std::string> page_commands(const std::string& source) {
    std::set<std::string> names;
    const auto begin = source.find("export interface Commands {");
    if (begin == std::string::npos) return names;
    const auto end = source.find("\n}", begin);
    const std::string body = source.substr(begin, end - begin);
    const std::regex key(R"(\n  ([A-Za-z_]+):)");
    for (std::sregex_iterator it(body.begin(), body.end(), key), last; it != last; ++it)
        names.insert((*it)[1]);
    return names;
}

std::set<std::string> names_of(const Modes& modes) {
    std::set<std::string> names;
    for (const auto& [name, mode] : modes)
        names.insert(name);
    return names;
}

TEST(CommandContract, TablePageAndReferenceAgree) {
    const Modes table = table_modes();
    ASSERT_EQ(table.size(), builtin_commands().size()) << "a name appears twice in the table";

    const std::string reference = test::file_text(kSourceDir / "docs" / "commands.md");
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(documented_modes(reference), table)
        << "docs/commands.md: the ## Commands table differs from src/app/command_table.cpp";

    const std::string bridge = test::file_text(kSourceDir / "web" / "src" / "lib" / "bridge.ts");
    ASSERT_FALSE(bridge.empty());
    EXPECT_EQ(page_commands(bridge), names_of(table))
        << "web/src/lib/bridge.ts: the Commands map differs from src/app/command_table.cpp";
}

// The dispatcher looks up only names of 7 to 19 bytes: a longer or shorter one
// could never be called.
TEST(CommandContract, EveryNameIsWithinTheLookupBounds) {
    for (const CommandEntry& entry : builtin_commands()) {
        EXPECT_GE(entry.name.size(), 7u) << entry.name;
        EXPECT_LE(entry.name.size(), 19u) << entry.name;
    }
}

} // namespace
} // namespace velto
