#include "commands/commands.hpp"
#include "downloads/download_task.hpp"

#include <mutex>
#include <unistd.h>

namespace velto {

namespace {

// Whether the file at `path` is still the one this download wrote: the same
// file, left as its last attempt left it (or being written by one now), and
// not a file that a download still listed has written since. Another
// download to the same path truncates the same inode, so the identity alone
// cannot tell the two apart. Called holding `claim.mutex`.
bool still_its_file(const std::string& path, const SaveFileClaim& claim, DownloadEntries& others) {
    if (!claim.written) return false; // no attempt opened it: the user's file
    const auto now = file_stamp_at(path);
    if (!now) return false;
    if (claim.writing ? !same_file(*claim.written, *now) : !same_content(*claim.written, *now))
        return false;
    for (auto& [id, other] : others) {
        const SaveFileClaim& theirs = *other.save_file;
        const std::lock_guard lock(other.save_file->mutex);
        if (theirs.written && same_file(*theirs.written, *now) &&
            (theirs.writing || same_content(*theirs.written, *now)))
            return false;
    }
    return true;
}

} // namespace

// The lock is held across the deletion and the event, so no task of the record
// can publish anything after the CANCELLED record.
CommandResult download_cancel(AppState& state, const std::string& id) {
    state.download_entries.with([&](DownloadEntries& entries) {
        auto entry = remove_download(entries, id);
        if (!entry) return;
        entry->stop_flag->store(true, std::memory_order_relaxed);
        {
            // Only the file this download wrote is deleted: a user's file at the
            // save path that no task reached, or a file another download has
            // written there since, stays as it is.
            const std::lock_guard lock(entry->save_file->mutex);
            entry->save_file->cancelled = true;
            if (still_its_file(entry->info.save_path, *entry->save_file, entries))
                ::unlink(entry->info.save_path.c_str()); // a missing file or a refusal is fine
        }
        entry->info.status = DownloadStatus::cancelled;
        emit_download_progress(state.app, entry->info);
    });
    return CommandResult::success(nullptr);
}

} // namespace velto
