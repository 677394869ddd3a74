#pragma once
// The two download commands that start a task, against a given endpoint (the
// tests' loopback server); download_start and download_resume use the service's.
#include "downloads/download_task.hpp"
#include "lib/command_result.hpp"
#include "state/app_state.hpp"

#include <string>

namespace velto {

CommandResult download_start_at(AppState& state, const DownloadEndpoint& endpoint,
                                const std::string& url_path, const std::string& save_path,
                                const std::string& filename);

CommandResult download_resume_at(AppState& state, const DownloadEndpoint& endpoint,
                                 const std::string& id);

inline constexpr const char* kDownloadNotFoundText = "NOT_FOUND";

} // namespace velto
