#pragma once
// The shared request path of the API commands: session cookies out and in,
// one attempt with a 20-second limit, and the answer as a value or an error.
#include "lib/command_result.hpp"
#include "state/app_state.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace velto {

inline constexpr std::chrono::seconds kApiRequestTimeout{20};

// `method` + API_BASE + `path`; `body` (when given) is sent as compact JSON.
CommandResult api_request(AppState& state, const std::string& method, const std::string& path,
                          const std::optional<Json>& body);

// The same against another base URL (the tests' loopback server).
CommandResult api_request_at(AppState& state, const std::string& base, const std::string& method,
                             const std::string& path, const std::optional<Json>& body,
                             std::chrono::milliseconds timeout = kApiRequestTimeout);

} // namespace velto
