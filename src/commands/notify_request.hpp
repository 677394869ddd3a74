#pragma once
// The guarded proxy to the notification service's REST side: only GET, POST
// and PUT, only paths inside /v1/, the bearer token as the only credential.
#include "lib/command_result.hpp"
#include "state/app_state.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace velto {

// The path guard: only paths inside /v1/ without a parent step, and without a
// dot written as "%2e"/"%2E" in the path (the query may hold escapes freely).
bool notify_path_allowed(std::string_view path);

} // namespace velto
