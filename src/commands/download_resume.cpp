#include "commands/commands.hpp"
#include "commands/download_commands.hpp"
#include "downloads/download_task.hpp"
#include "downloads/save_file_handover.hpp"
#include "state/session_cookies.hpp"

#include <memory>
#include <vector>

namespace velto {

CommandResult download_resume(AppState& state, const std::string& id) {
    DownloadTask task;
    std::optional<DownloadInfo> info;
    std::vector<DownloadInfo> stopped;
    state.download_entries.with([&](DownloadEntries& entries) {
        DownloadEntry* entry = find_download(entries, id);
        if (!entry) return;
        entry->generation += 1;
        entry->info.status = DownloadStatus::downloading;
        entry->info.downloaded_bytes = 0;
        entry->info.error.reset();
        // A task of the earlier generation stops at its next piece; the new one
        // waits for it to close the file before opening it.
        entry->stop_flag->store(true, std::memory_order_relaxed);
        entry->stop_flag = std::make_shared<std::atomic<bool>>(false);
        entry->writer_done = task.writer_done.get_future().share();
        task.stop_flag = entry->stop_flag;
        stopped = hand_over_save_file(state, entries, *entry, task);
        // Lock order: download_entries, then cookies inside it.
        task.cookie_header = state.cookies.with(build_cookie_header);
        task.id = id;
        task.url = entry->url;
        task.save_path = entry->info.save_path;
        task.generation = entry->generation;
        task.save_file = entry->save_file;
        info = entry->info;
    });
    if (!info) return CommandResult::failure(kDownloadNotFoundText);
    for (const auto& other : stopped)
        emit_download_progress(state.app, other);
    spawn_download_task(state, std::move(task));
    return CommandResult::success_record(download_info_json(*info));
}

} // namespace velto
