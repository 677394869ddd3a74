#pragma once
// Test build only (compiled into velto-panel-e2e, never into the shipped
// program): the end-to-end tests run several programs side by side, each
// against a development service of its own on its own port, from one build.
#include "shell.hpp"

namespace velto::shell {

// When VELTO_E2E_SERVICE_ORIGIN names a loopback service
// ("http://127.0.0.1:<port>"), every address derived from the compiled-in
// service origin moves to it: the commands' endpoints, the update endpoint,
// the package origin the updater admits and the pages' connect-src. Any other
// value stops the program (status 1); unset, the compiled-in addresses stay.
void aim_at_test_service(Shell& shell);

} // namespace velto::shell
