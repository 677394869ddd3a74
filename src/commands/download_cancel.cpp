#include "commands/commands.hpp"
#include "downloads/download_task.hpp"

#include <mutex>
#include <unistd.h>

namespace velto {

// The lock is held across the deletion and the event, so no task of the record
// can publish anything after the CANCELLED record.
CommandResult download_cancel(AppState& state, const std::string& id) {
    state.download_entries.with([&](DownloadEntries& entries) {
        auto entry = remove_download(entries, id);
        if (!entry) return;
        entry->stop_flag->store(true, std::memory_order_relaxed);
        {
            // Only a file that a task of this download opened is deleted: a
            // user's file at the save path that no task reached stays as it was.
            const std::lock_guard lock(entry->save_file->mutex);
            entry->save_file->cancelled = true;
            if (entry->save_file->opened)
                ::unlink(entry->info.save_path.c_str()); // a missing file or a refusal is fine
        }
        entry->info.status = DownloadStatus::cancelled;
        emit_download_progress(state.app, entry->info);
    });
    return CommandResult::success(nullptr);
}

} // namespace velto
