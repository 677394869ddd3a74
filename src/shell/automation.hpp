#pragma once
// WebDriver automation (test build only): lets WebKitWebDriver drive the real
// windows of the program.
#include <webkit2/webkit2.h>

namespace velto::shell {

void enable_automation(WebKitWebContext* context);

} // namespace velto::shell
