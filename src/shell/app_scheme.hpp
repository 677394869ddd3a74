#pragma once
// The app's own origin: the custom scheme "velto" that serves the embedded web
// build (velto://app/…) with its content-security policy.
#include <webkit2/webkit2.h>

namespace velto::shell {

void register_app_scheme(WebKitWebContext* context);

} // namespace velto::shell
