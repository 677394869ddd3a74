#pragma once
// What every command answers: a JSON value, or a failure text. Failures are
// values; nothing is thrown across the bridge.
#include "lib/json.hpp"

#include <string>
#include <utility>

namespace velto {

struct CommandResult {
    bool ok = true;
    Json value;        // the reply when ok
    std::string error; // the failure text when !ok

    static CommandResult success(Json v = nullptr) { return {true, std::move(v), {}}; }
    static CommandResult failure(std::string text) { return {false, nullptr, std::move(text)}; }
};

} // namespace velto
