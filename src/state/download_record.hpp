#pragma once
// A download as the pages see it (DownloadInfo) and as the back end keeps it
// (DownloadEntry), with the map of entries that AppState holds behind its own
// lock. The record's JSON keeps its declared key order.
#include "lib/json.hpp"
#include "state/file_stamp.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace velto {

enum class DownloadStatus { downloading, paused, completed, cancelled, failed };

// "DOWNLOADING", "PAUSED", …
const char* download_status_text(DownloadStatus status);

struct DownloadInfo {
    std::string id;
    std::string filename;  // display name only; names nothing on disk
    std::string save_path; // exactly as the caller gave it
    std::optional<std::uint64_t> total_bytes;
    std::uint64_t downloaded_bytes = 0;
    DownloadStatus status = DownloadStatus::downloading;
    std::optional<std::string> error;
};

// Shared by an entry and the one task started with it; only ever raised.
using StopFlag = std::shared_ptr<std::atomic<bool>>;

// Whether the save path names a file this download may delete. The path may
// name a file the user already had: it becomes the download's own only once a
// task has opened it for writing (created or truncated it), and stays so only
// while the file there is the one it wrote: another download to the same path
// truncates that file and makes it its own. Shared by an entry and every task
// of it. Tasks open, stamp and close the file holding `mutex`, and
// download_cancel settles the file holding it, so a cancel either finds the
// file opened (and judges it) or keeps every later task from opening it.
// download_cancel also holds other entries' `mutex` inside its own: nothing
// else takes two at once.
struct SaveFileClaim {
    std::mutex mutex;
    // Set once a task has opened the file; its size and modification time as
    // the last task to close it left them.
    std::optional<FileStamp> written;
    bool writing = false;   // a task holds the file open now
    bool cancelled = false; // download_cancel has run: no task opens the file any more
};

struct DownloadEntry {
    DownloadInfo info;
    std::string url; // service path; the task requests the state's API base + url
    // save_path_key of the save path, taken when the download was started.
    std::string save_key;
    StopFlag stop_flag;
    std::uint64_t generation = 0;
    // Ready once the task of this generation has closed its file (or ended
    // without one).
    std::shared_future<void> writer_done;
    std::shared_ptr<SaveFileClaim> save_file = std::make_shared<SaveFileClaim>();
};

using DownloadEntries = std::unordered_map<std::string, DownloadEntry>;

// "dl_" + nanoseconds since 1970-01-01T00:00:00Z; a clock before 1970 gives "dl_0".
std::string make_download_id(std::chrono::system_clock::time_point now);

DownloadEntry* find_download(DownloadEntries& entries, const std::string& id);
std::optional<DownloadEntry> remove_download(DownloadEntries& entries, const std::string& id);

// The record as a JSON object, keys in declared order; absent values as null.
OrderedJson download_info_json(const DownloadInfo& info);
// The same as compact JSON text (what the progress event carries).
std::string download_info_text(const DownloadInfo& info);

} // namespace velto
