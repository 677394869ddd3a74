/*
 * Creates a download record, lists it and spawns a worker task for it. The task and the record
 * share one stop flag, save-file claim and writer-done future, all wired up before the record is
 * moved into the list. Downloads that the save-file handover stopped are reported only after the
 * downloads lock is released.
 */
#include "commands/commands.hpp"
#include "downloads/download_task.hpp"
#include "downloads/save_file_handover.hpp"
#include "state/save_path_writers.hpp"
#include "state/session_cookies.hpp"

#include <chrono>
#include <memory>

namespace velto {

CommandResult download_start(AppState& state, const std::string& url_path,
                             const std::string& save_path, const std::string& filename) {
    DownloadTask task;
    task.id = make_download_id(std::chrono::system_clock::now());
    task.url = url_path;
    task.save_path = save_path;
    task.stop_flag = std::make_shared<std::atomic<bool>>(false);

    DownloadEntry entry;
    entry.info.id = task.id;
    entry.info.filename = filename;
    entry.info.save_path = save_path;
    entry.url = url_path;
    entry.save_key = save_path_key(save_path); // before the lock: it asks the file system
    entry.stop_flag = task.stop_flag;
    entry.writer_done = task.writer_done.get_future().share();
    // Taken before the entry is moved, so the task and the record hold the same claim.
    task.save_file = entry.save_file;
    // Copied for the reply, because the entry is moved away below.
    const DownloadInfo info = entry.info;

    // The two locks one after the other, never together.
    const auto stopped = state.download_entries.with([&](DownloadEntries& entries) {
        auto [it, inserted] = entries.insert_or_assign(task.id, std::move(entry));
        return hand_over_save_file(state, entries, it->second, task);
    });
    // Emitted outside the downloads lock.
    for (const auto& other : stopped)
        emit_download_progress(state.app, other);
    task.cookie_header = state.cookies.with(build_cookie_header);

    spawn_download_task(state, std::move(task));
    return CommandResult::success_record(download_info_json(info));
}

} // namespace velto
