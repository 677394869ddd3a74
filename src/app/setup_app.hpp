#pragma once
// The portable part of the setup hook: resolve the data directory, read the
// stored session, build the shared HTTP client and construct the state. The
// shell registers the state, then looks up the main window and gives it its
// backdrop.
#include "state/app_state.hpp"

#include <memory>
#include <string>

namespace velto {

struct SetupResult {
    std::shared_ptr<AppState> state; // set on success
    std::string fatal;               // the fatal message otherwise ("resolve app data dir: …")
};

SetupResult prepare_app_state(AppHandle app);

} // namespace velto
