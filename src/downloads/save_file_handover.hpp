#pragma once
// One download writes a file at a time. Starting or resuming a download to a
// file that another unfinished download is writing stops that one first, as a
// pause would, and the new task opens the file only once every earlier task
// has stopped touching it: the file then always holds one whole body.
#include "downloads/download_task.hpp"
#include "state/download_record.hpp"

#include <vector>

namespace velto {

struct AppState;

// Hands the file of `taking` (an entry of `entries`, about to be given `task`)
// to `task`. Every other record of the same file that is not finished is
// stopped: its flag raised and its generation moved on, so its task can no
// longer complete it over the new body, and a running one shows PAUSED
// (resumable, like a pause). `task` is given every task of the file that may
// still run, its own record's earlier one included, to wait for. Called
// holding the download_entries lock. Answers the records that it turned to
// PAUSED, for the caller to announce once the lock is released.
std::vector<DownloadInfo> hand_over_save_file(AppState& state, DownloadEntries& entries,
                                              const DownloadEntry& taking, DownloadTask& task);

} // namespace velto
