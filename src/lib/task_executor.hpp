#pragma once
// Elastic thread pool for command tasks and blocking file work.
//
// Every submitted task starts at once on an idle worker, or on a new worker when
// none is idle, so a long task (a 14-second probe, a download) never delays a
// short one. Workers beyond `core_threads` exit after `idle_timeout` without
// work. Threads are detached and the pool's internals are shared with them, so
// destroying an executor (or the process exiting) while tasks run is safe: the
// running tasks finish on their own and their workers then exit.
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>

namespace velto {

class TaskExecutor {
  public:
    struct Options {
        std::size_t core_threads = 2; // workers kept alive while idle
        std::chrono::milliseconds idle_timeout{30'000};
        std::size_t max_threads = 512; // beyond this, tasks wait for a free worker
    };

    TaskExecutor();
    explicit TaskExecutor(Options options);
    ~TaskExecutor(); // lets idle workers go; running tasks are not waited for
    TaskExecutor(const TaskExecutor&) = delete;
    TaskExecutor& operator=(const TaskExecutor&) = delete;

    // Runs `task` on a worker thread. The task must not throw; an escaping
    // exception is caught and written to standard error.
    void submit(std::function<void()> task);

    // Runs `fn` on a worker and returns a future of its result.
    template <typename F> auto run(F&& fn) -> std::future<std::invoke_result_t<F&>> {
        using R = std::invoke_result_t<F&>;
        auto job = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
        auto future = job->get_future();
        submit([job] { (*job)(); });
        return future;
    }

    std::size_t thread_count() const; // live workers
    std::size_t idle_count() const;   // workers waiting for work

  private:
    struct Shared;
    static void worker_loop(const std::shared_ptr<Shared>& shared);
    std::shared_ptr<Shared> shared_;
};

// The process-wide executors. Created on first use and intentionally never
// destroyed, so no static destructor can wait on (or pull the pool away from)
// a task still running while the process exits.
TaskExecutor& task_executor();     // command tasks, HTTP traffic, downloads
TaskExecutor& blocking_executor(); // file reads and writes kept off the main thread

} // namespace velto
