#pragma once
// Running a small system tool by name (searched on PATH) with an argument list,
// never through a shell, and collecting what it prints on standard output.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velto {

// Standard output as UTF-8 (invalid sequences replaced), whatever the exit
// status; nullopt when the tool could not be started or did not finish in
// time (then it is killed together with anything it started).
using ToolRunner = std::function<std::optional<std::string>(const std::vector<std::string>& argv)>;

std::optional<std::string> run_tool(const std::vector<std::string>& argv,
                                    std::chrono::milliseconds limit);

// Whether a program of this name is found on PATH.
bool tool_exists(const std::string& name);

} // namespace velto
