#pragma once
// What every command answers: a JSON value, or a failure text. Failures are
// values; nothing is thrown across the bridge.
#include "lib/json.hpp"

#include <optional>
#include <string>
#include <utility>

namespace velto {

struct CommandResult {
    bool ok = true;
    Json value;        // the reply when ok (object keys sorted)
    std::string error; // the failure text when !ok
    // The reply instead of `value`: a record whose keys keep their declared order.
    std::optional<OrderedJson> record;

    static CommandResult success(Json v = nullptr) { return {true, std::move(v), {}, {}}; }
    static CommandResult success_record(OrderedJson r) { return {true, nullptr, {}, std::move(r)}; }
    static CommandResult failure(std::string text) { return {false, nullptr, std::move(text), {}}; }
};

} // namespace velto
