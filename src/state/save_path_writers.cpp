/*
 * Keeps, per normalised file path, the download tasks that may still write that file. A new writer
 * calls hand_over, gets the done futures of every earlier task of the same key, and has their stop
 * flags raised. Ended tasks of any file are dropped on each call, so the map only holds live
 * writers.
 */
#include "state/save_path_writers.hpp"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace velto {

namespace {

// A task with no done future, or one whose future is already ready, counts as ended; wait_for(0)
// polls without blocking.
bool ended(const FileWriterTask& task) {
    return !task.done.valid() ||
           task.done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

std::string save_path_key(const std::string& save_path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(save_path, error);
    // If no absolute path can be formed, the given spelling is only cleaned lexically, so "a/./b"
    // and "a/b" still match.
    if (error) return std::filesystem::path(save_path).lexically_normal().string();
    // weakly_canonical follows the links of the part that exists and normalises the rest, so a
    // file not yet created still gets a stable key.
    const auto resolved = std::filesystem::weakly_canonical(absolute, error);
    if (error) return absolute.lexically_normal().string();
    return resolved.string();
}

std::vector<std::shared_future<void>> SavePathWriters::hand_over(const std::string& key,
                                                                 FileWriterTask next) {
    std::vector<std::shared_future<void>> earlier;
    // Every file's list is swept, not only `key`, so ended tasks of other files are forgotten too.
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        auto& tasks = it->second;
        std::erase_if(tasks, ended);
        // All of them stay until they end: a task that ends without opening
        // the file (a refused answer, say) waited for none of the others.
        if (it->first == key)
            for (const auto& task : tasks) {
                // The flag only asks the task to stop; ordering comes from the new task waiting on
                // the returned futures.
                task.stop_flag->store(true, std::memory_order_relaxed);
                earlier.push_back(task.done);
            }
        // A file whose tasks have all ended loses its entry.
        it = tasks.empty() ? tasks_.erase(it) : std::next(it);
    }
    // `next` is added after the loop, so it is never among the futures it must wait for.
    tasks_[key].push_back(std::move(next));
    return earlier;
}

} // namespace velto
