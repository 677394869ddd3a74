#pragma once
// The program's own commands, one function each (one file each, named after
// it). Synchronous commands run on the main thread inside the invoke; task
// commands run on a worker thread of the task executor and may block.
#include "lib/app_handle.hpp"
#include "lib/command_result.hpp"
#include "state/app_state.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velto {

// Session and service gateway
CommandResult has_session(AppState& state);                   // sync
CommandResult set_remember_me(AppState& state, bool enabled); // sync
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
CommandResult download_pause(AppState& state, const std::string& id);   // sync
CommandResult download_resume(AppState& state, const std::string& id);  // sync
CommandResult download_cancel(AppState& state, const std::string& id);  // sync
CommandResult download_dismiss(AppState& state, const std::string& id); // sync
CommandResult download_list(AppState& state);                           // sync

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
CommandResult system_status();                     // task: runs outside tools
CommandResult open_ribbon_window(AppHandle& app);  // task
CommandResult close_ribbon_window(AppHandle& app); // sync
CommandResult restart_app(AppHandle& app);         // sync; does not return normally

} // namespace velto
