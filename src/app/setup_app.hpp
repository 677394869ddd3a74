#pragma once
// The portable part of the program's setup: read the stored session from the
// data folder the shell resolved at start, build the shared HTTP client and
// construct the state. The shell registers the state, then looks up the main
// window and gives it its backdrop.
#include "state/app_state.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace velto {

struct SetupResult {
    std::shared_ptr<AppState> state; // set on success
    std::string fatal;               // the fatal message otherwise ("build http client: …")
};

SetupResult prepare_app_state(AppHandle app, std::filesystem::path data_dir);

} // namespace velto
