// The command contract is written in three places: the back end's table, the
// page's command map (web/src/lib/bridge.ts) and the command reference
// (docs/commands.md). They must name the same commands; the back end and the
// reference must agree on each command's mode and on its argument keys, their
// types and decoding order; the reference must state the dispatcher's name
// bounds; and the dispatch fuzzer's dictionary must hold every name and key.
#include "app/dispatcher.hpp"
#include "support/file_text.hpp"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velto {
namespace {

using Modes = std::map<std::string, std::string>; // name -> "sync" / "task"
// name -> "key: type" in decoding order, with the reference's type words
using Arguments = std::map<std::string, std::vector<std::string>>;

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

// The rows of the reference's "## Commands" table, split into cells:
// | `name` | arguments | mode | …
std::vector<std::vector<std::string>> documented_rows(const std::string& markdown) {
    std::vector<std::vector<std::string>> rows;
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
        if (cells.size() >= 3) rows.push_back(std::move(cells));
    }
    return rows;
}

std::string command_cell(const std::string& cell) {
    return cell.substr(1, cell.size() - 2);
}

Modes documented_modes(const std::string& markdown) {
    Modes modes;
    for (const auto& cells : documented_rows(markdown))
        modes[command_cell(cells[0])] = cells[2];
    return modes;
}

// The arguments cell: "`path`: text; `body`: JSON?", "—" for none; notes in
// parentheses may follow a type.
Arguments documented_arguments(const std::string& markdown) {
    Arguments arguments;
    const std::regex key(R"(`([A-Za-z_]+)`: (texts|text|boolean|bytes|JSON\?))");
    for (const auto& cells : documented_rows(markdown)) {
        auto& keys = arguments[command_cell(cells[0])];
        for (std::sregex_iterator it(cells[1].begin(), cells[1].end(), key), last; it != last; ++it)
            keys.push_back((*it)[1].str() + ": " + (*it)[2].str());
    }
    return arguments;
}

// The keys each row's run_ function of src/app/command_table.cpp decodes, in
// order: a.text("path"), a.optional_json("body"), …
Arguments table_arguments(const std::string& source) {
    const std::map<std::string, std::string> type_words = {
        {"text", "text"},   {"boolean", "boolean"},     {"texts", "texts"},
        {"bytes", "bytes"}, {"optional_json", "JSON?"},
    };
    std::map<std::string, std::vector<std::string>> by_function;
    const std::regex function(R"(CommandResult (run_[a-z_]+)\(CommandArgs&)");
    const std::regex decode(R"re(\ba\.([a-z_]+)\("([^"]*)"\))re");
    for (std::sregex_iterator it(source.begin(), source.end(), function), last; it != last; ++it) {
        const auto body_start = static_cast<std::size_t>(it->position() + it->length());
        const std::string body =
            source.substr(body_start, source.find("\n}", body_start) - body_start);
        auto& keys = by_function[(*it)[1]];
        for (std::sregex_iterator d(body.begin(), body.end(), decode), end; d != end; ++d) {
            const auto word = type_words.find((*d)[1]);
            keys.push_back(
                (*d)[2].str() + ": " +
                (word == type_words.end() ? "unknown decoder " + (*d)[1].str() : word->second));
        }
    }
    // The rows: {"api_get", M::task, true, run_api_get},
    Arguments arguments;
    const std::regex row(R"re(\{"([a-z_]+)", M::[a-z]+, (?:true|false), (run_[a-z_]+)\})re");
    for (std::sregex_iterator it(source.begin(), source.end(), row), last; it != last; ++it) {
        const auto found = by_function.find((*it)[2]);
        arguments[(*it)[1]] = found == by_function.end()
                                  ? std::vector<std::string>{"no function " + (*it)[2].str()}
                                  : found->second;
    }
    return arguments;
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

template <typename Map> std::set<std::string> names_of(const Map& by_name) {
    std::set<std::string> names;
    for (const auto& entry : by_name)
        names.insert(entry.first);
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

TEST(CommandContract, TableAndReferenceDecodeTheSameKeys) {
    const std::string table = test::file_text(kSourceDir / "src" / "app" / "command_table.cpp");
    const std::string reference = test::file_text(kSourceDir / "docs" / "commands.md");
    ASSERT_FALSE(table.empty());
    ASSERT_FALSE(reference.empty());
    const Arguments decoded = table_arguments(table);
    // Every command is found in the source, so a change of its shape cannot
    // make the comparison vacuous.
    EXPECT_EQ(names_of(decoded), names_of(table_modes()));
    EXPECT_EQ(documented_arguments(reference), decoded)
        << "docs/commands.md: the arguments column differs from what src/app/command_table.cpp "
           "decodes (key, type, order)";
}

TEST(CommandContract, ReferenceStatesTheDispatchersNameBounds) {
    const std::string reference = test::file_text(kSourceDir / "docs" / "commands.md");
    std::smatch bounds;
    ASSERT_TRUE(std::regex_search(reference, bounds,
                                  std::regex(R"(Every name is (\d+) to (\d+) bytes long)")))
        << "docs/commands.md no longer states the name bounds";
    EXPECT_EQ(std::stoul(bounds[1]), kShortestCommandName);
    EXPECT_EQ(std::stoul(bounds[2]), kLongestCommandName);
}

// The dispatch fuzzer mutates from these words: a missing name or key is one
// it reaches only by chance.
TEST(CommandContract, FuzzDictionaryHoldsEveryNameAndKey) {
    const std::string dictionary =
        test::file_text(kSourceDir / "fuzz" / "fuzz_command_dispatch.dict");
    ASSERT_FALSE(dictionary.empty());
    std::set<std::string> entries;
    std::istringstream lines(dictionary);
    for (std::string line; std::getline(lines, line);)
        entries.insert(line);
    const std::string table = test::file_text(kSourceDir / "src" / "app" / "command_table.cpp");
    for (const auto& [name, keys] : table_arguments(table)) {
        EXPECT_TRUE(entries.contains('"' + name + '"')) << "fuzz dictionary lacks " << name;
        for (const std::string& key : keys) {
            const std::string bare = key.substr(0, key.find(':'));
            EXPECT_TRUE(entries.contains("\"\\\"" + bare + "\\\"\""))
                << "fuzz dictionary lacks the key " << bare << " of " << name;
        }
    }
}

} // namespace
} // namespace velto
