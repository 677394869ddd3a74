#pragma once
// The guarded proxy to the notification service's REST side: only GET, POST
// and PUT, only paths inside /v1/, the bearer token as the only credential.
#include "lib/command_result.hpp"
#include "state/app_state.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velto {

inline constexpr std::chrono::seconds kNotifyRequestTimeout{20};

// The path guard: only paths inside /v1/ without a parent step, and without a
// dot written as "%2e"/"%2E" in the path (the query may hold escapes freely).
bool notify_path_allowed(std::string_view path);

// notify_request against another base URL (the tests' loopback server).
CommandResult notify_request_at(AppState& state, const std::string& base, const std::string& method,
                                const std::string& path, const std::string& token,
                                const std::optional<Json>& body,
                                std::chrono::milliseconds timeout = kNotifyRequestTimeout);

} // namespace velto
