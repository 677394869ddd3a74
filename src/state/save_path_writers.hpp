#pragma once
// Which download tasks may still touch each file. Two tasks writing one file
// interleave their bodies (each at its own offset after the other's truncate),
// so a file has one writer at a time: a task waits for every earlier task of
// its file to end before it opens it. Tasks are kept by the file's normalised
// path, so that any spelling of one file finds them, and they are kept past
// their record: a dismissed or cancelled download's task may still be writing.
#include "state/download_record.hpp"

#include <future>
#include <string>
#include <unordered_map>
#include <vector>

namespace velto {

// The key of the file that `save_path` names: absolute, with "." and ".."
// resolved and the symbolic links of its existing part followed, so that
// "dir/./a.pdf", "dir/sub/../a.pdf" and a linked folder give one key. Touches
// the file system (no more than a few stats); never fails.
std::string save_path_key(const std::string& save_path);

struct FileWriterTask {
    StopFlag stop_flag;
    std::shared_future<void> done; // ready once the task no longer touches the file
};

class SavePathWriters {
  public:
    // Registers `next` as the task that writes the file `key` from now on:
    // raises the stop flag of every task still registered for it and answers
    // their `done`, for `next` to wait for before it opens the file. Forgets
    // tasks that have ended, of every file.
    std::vector<std::shared_future<void>> hand_over(const std::string& key, FileWriterTask next);

  private:
    std::unordered_map<std::string, std::vector<FileWriterTask>> tasks_;
};

} // namespace velto
