#pragma once
// The one application state object: everything the commands share. Fields that
// never change after construction are read without locking; each mutable field
// has its own mutex. Lock orders where two are needed: cookies, then
// remember_me; download_entries, then cookies; download_entries, then
// save_path_writers.
#include "lib/app_handle.hpp"
#include "state/cookie_state.hpp"
#include "state/download_record.hpp"
#include "state/guarded.hpp"
#include "state/save_path_writers.hpp"
#include "state/service_endpoints.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace velto {

class HttpClient;

using RateLimitSlot = Guarded<std::optional<std::chrono::steady_clock::time_point>>;

struct AppState {
    AppHandle app;
    std::filesystem::path data_dir;
    std::shared_ptr<HttpClient> client;
    ServiceEndpoints service = compiled_service_endpoints();
    Guarded<CookieState> cookies;
    Guarded<bool> remember_me{true};
    Guarded<DownloadEntries> download_entries;
    // Taken only inside download_entries, so that stopping a file's records and
    // handing the file to a new task are one step.
    Guarded<SavePathWriters> save_path_writers;
    RateLimitSlot mail_limit;
    RateLimitSlot support_limit;
};

} // namespace velto
