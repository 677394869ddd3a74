#pragma once
// A window stays on the app's own origin: navigation elsewhere and new windows
// are refused; a link the user followed goes to the URL opener instead.
#include <webkit2/webkit2.h>

namespace velto::shell {

void install_navigation_policy(WebKitWebView* view);

} // namespace velto::shell
