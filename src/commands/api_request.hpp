#pragma once
// The shared request path of the API commands: session cookies out and in,
// one attempt within the state's API limit, and the answer as a value or an
// error.
#include "lib/command_result.hpp"
#include "state/app_state.hpp"

#include <optional>
#include <string>

namespace velto {

// `method` + the state's API base + `path`; `body` (when given) is sent as
// compact JSON.
CommandResult api_request(AppState& state, const std::string& method, const std::string& path,
                          const std::optional<Json>& body);

} // namespace velto
