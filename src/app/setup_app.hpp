#pragma once
// The portable part of the program's setup: read the stored session from the
// data folder the shell resolved at start, build the shared HTTP client and
// construct the state. The shell registers the state, then looks up the main
// window and gives it its backdrop.
#include "lib/result.hpp"
#include "state/app_state.hpp"

#include <filesystem>
#include <memory>

namespace velto {

// The state, or the message the program stops with ("build http client: …").
Result<std::shared_ptr<AppState>> prepare_app_state(AppHandle app, std::filesystem::path data_dir);

} // namespace velto
