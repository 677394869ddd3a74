#include "commands/commands.hpp"
#include "commands/download_commands.hpp"

namespace velto {

// The task notices the raised flag when its next piece arrives; the partial
// file stays and no event is sent.
CommandResult download_pause(AppState& state, const std::string& id) {
    const auto info =
        state.download_entries.with([&](DownloadEntries& entries) -> std::optional<DownloadInfo> {
            DownloadEntry* entry = find_download(entries, id);
            if (!entry) return std::nullopt;
            entry->stop_flag->store(true, std::memory_order_relaxed);
            entry->info.status = DownloadStatus::paused;
            return entry->info;
        });
    if (!info) return CommandResult::failure(kDownloadNotFoundText);
    return CommandResult::success_record(download_info_json(*info));
}

} // namespace velto
