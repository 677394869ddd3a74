#pragma once
// The shell's page scripts, compiled in from src/shell/page_scripts/*.js.
#include <string_view>

namespace velto::page_scripts {
extern const std::string_view ipc;
extern const std::string_view opener;
extern const std::string_view dialogs;
extern const std::string_view notifications;
extern const std::string_view drag_regions;
extern const std::string_view software_rendering;
} // namespace velto::page_scripts
