/*
 * Gives a save path to a new download: every other running or paused entry on the same file is
 * stopped and moved to a new generation. The new task is handed the earlier writers it must wait
 * for.
 */
#include "downloads/save_file_handover.hpp"

#include "state/app_state.hpp"

#include <atomic>

namespace velto {

std::vector<DownloadInfo> hand_over_save_file(AppState& state, DownloadEntries& entries,
                                              const DownloadEntry& taking, DownloadTask& task) {
    std::vector<DownloadInfo> stopped;
    for (auto& [id, other] : entries) {
        if (&other == &taking || other.save_key != taking.save_key) continue;
        const DownloadStatus status = other.info.status;
        if (status != DownloadStatus::downloading && status != DownloadStatus::paused) continue;
        other.stop_flag->store(true, std::memory_order_relaxed);
        // The new generation makes the stopped task's later record updates fail, so it cannot
        // overwrite this entry.
        other.generation += 1;
        // Only a downloading entry turns paused and is returned for the caller to announce.
        if (status == DownloadStatus::downloading) {
            other.info.status = DownloadStatus::paused;
            stopped.push_back(other.info);
        }
    }
    task.previous_writers = state.save_path_writers.with([&](SavePathWriters& writers) {
        return writers.hand_over(taking.save_key, {task.stop_flag, taking.writer_done});
    });
    return stopped;
}

} // namespace velto
