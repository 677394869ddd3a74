#pragma once
// One attempt of one download: request the service path, stream the body into
// the save path, publish progress into the record at most every 150 ms, and end
// as COMPLETED, FAILED or with a quiet stop when the stop flag is raised.
#include "lib/app_handle.hpp"
#include "state/download_record.hpp"
#include "state/service_endpoints.hpp"

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velto {

struct AppState;

inline constexpr std::chrono::milliseconds kProgressInterval{150};
inline constexpr const char* kDiskWriteFailedText = "Diske yazılamadı.";

// Where one attempt's download comes from: the state's API base and download
// limit, copied when the attempt is started.
struct DownloadEndpoint {
    std::string base;
    std::chrono::milliseconds timeout = kDownloadTimeout;
};

struct DownloadTask {
    std::string id;
    std::string url; // service path, appended to the endpoint's base as is
    std::string save_path;
    std::uint64_t generation = 0;
    StopFlag stop_flag;
    std::optional<std::string> cookie_header; // read once, when the task was started
    // Every earlier task that may still touch the file (an earlier generation,
    // another download to the same file); all are waited for before the file
    // is opened.
    std::vector<std::shared_future<void>> previous_writers;
    // Set when this task has closed its file (or ended without one).
    std::promise<void> writer_done;
    std::shared_ptr<SaveFileClaim> save_file = std::make_shared<SaveFileClaim>(); // the entry's
};

// Runs the attempt on the calling thread (a worker; it blocks on the network).
void run_download(AppState& state, const DownloadEndpoint& endpoint, DownloadTask task);

// Starts run_download against the state's service on the task executor;
// nothing waits for it.
void spawn_download_task(AppState& state, DownloadTask task);

// Sends download://progress with the record to every page.
void emit_download_progress(const AppHandle& app, const DownloadInfo& info);

} // namespace velto
