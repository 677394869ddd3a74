#pragma once
// The program's own commands, one function each (one file each, named after
// it). Whether one runs on the main thread inside the invoke (sync) or on a
// worker thread of the task executor (task, and may block) is set in the
// command table (src/app/command_table.cpp) alone.
#include "lib/app_handle.hpp"
#include "lib/command_result.hpp"
#include "state/app_state.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velto {

// Session and service gateway
CommandResult has_session(AppState& state);
CommandResult set_remember_me(AppState& state, bool enabled);
CommandResult api_get(AppState& state, const std::string& path);
CommandResult api_post(AppState& state, const std::string& path, const std::optional<Json>& body);
CommandResult api_patch(AppState& state, const std::string& path, const std::optional<Json>& body);
CommandResult api_delete(AppState& state, const std::string& path, const std::optional<Json>& body);

// Notifications
CommandResult notify_request(AppState& state, const std::string& method, const std::string& path,
                             const std::string& token, const std::optional<Json>& body);

// Downloads
CommandResult download_start(AppState& state, const std::string& url_path,
                             const std::string& save_path, const std::string& filename);
CommandResult download_pause(AppState& state, const std::string& id);
CommandResult download_resume(AppState& state, const std::string& id);
CommandResult download_cancel(AppState& state, const std::string& id);
CommandResult download_dismiss(AppState& state, const std::string& id);
CommandResult download_list(AppState& state);

// Mail
CommandResult mail_send(AppState& state, const std::vector<std::string>& to_addresses,
                        const std::string& subject, const std::string& body,
                        const std::vector<std::string>& attachment_paths);
CommandResult contact_support(AppState& state, const std::string& subject, const std::string& body);

// Account
CommandResult avatar_upload(AppState& state, const std::vector<std::uint8_t>& bytes);
CommandResult avatar_fetch(AppState& state, const std::string& path);

// Settings, strip and status
CommandResult network_probe(AppState& state);
CommandResult system_status(); // runs outside tools: never on the main thread
CommandResult open_ribbon_window(AppHandle& app);
CommandResult close_ribbon_window(AppHandle& app);
CommandResult restart_app(AppHandle& app); // does not return normally

} // namespace velto
