#include "lib/task_executor.hpp"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace velto {

struct TaskExecutor::Shared {
    explicit Shared(Options o) : options(o) {}

    const Options options;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    std::size_t threads = 0;
    std::size_t idle = 0;
    std::size_t starting = 0; // spawned, not yet in worker_loop
    bool closing = false;
};

namespace {

void run_guarded(std::function<void()>& task) {
    try {
        task();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velto: task failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "velto: task failed with an unknown exception\n");
    }
}

} // namespace

TaskExecutor::TaskExecutor() : TaskExecutor(Options{}) {}

TaskExecutor::TaskExecutor(Options options) : shared_(std::make_shared<Shared>(options)) {}

TaskExecutor::~TaskExecutor() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closing = true;
    }
    shared_->wake.notify_all();
}

void TaskExecutor::submit(std::function<void()> task) {
    auto& s = *shared_;
    bool spawn = false;
    {
        std::lock_guard lock(s.mutex);
        s.queue.push_back(std::move(task));
        // Idle and starting workers take queued tasks one each; any task beyond
        // them gets a new worker, so nothing waits behind a running task. A
        // worker that has not started yet counts: thread start can be slow, and
        // tasks arriving meanwhile must not each spawn another.
        if (s.queue.size() > s.idle + s.starting && s.threads < s.options.max_threads) {
            ++s.threads;
            ++s.starting;
            spawn = true;
        }
    }
    if (!spawn) {
        s.wake.notify_one();
        return;
    }
    try {
        std::thread(worker_loop, shared_).detach();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "velto: cannot start a worker thread: %s\n", e.what());
        std::unique_lock lock(s.mutex);
        --s.threads;
        --s.starting;
        if (s.threads > 0) return; // the task stays queued for the next free worker
        // No worker at all: run the task here rather than never.
        auto orphan = std::move(s.queue.back());
        s.queue.pop_back();
        lock.unlock();
        run_guarded(orphan);
    }
}

// A worker holds its own reference to the shared internals (the thread's copy
// of its argument), so it may outlive the executor object.
void TaskExecutor::worker_loop(const std::shared_ptr<Shared>& sp) {
    auto& s = *sp;
    std::unique_lock lock(s.mutex);
    --s.starting;
    for (;;) {
        if (s.queue.empty()) {
            if (s.closing) break;
            ++s.idle;
            const bool woke = s.wake.wait_for(lock, s.options.idle_timeout,
                                              [&] { return !s.queue.empty() || s.closing; });
            --s.idle;
            if (!woke && s.threads > s.options.core_threads) break;
            continue;
        }
        auto task = std::move(s.queue.front());
        s.queue.pop_front();
        lock.unlock();
        run_guarded(task);
        task = nullptr; // release captures outside the lock
        lock.lock();
    }
    --s.threads;
}

std::size_t TaskExecutor::thread_count() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->threads;
}

std::size_t TaskExecutor::idle_count() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->idle;
}

TaskExecutor& task_executor() {
    static auto* executor =
        new TaskExecutor(TaskExecutor::Options{4, std::chrono::seconds(30), 512});
    return *executor;
}

TaskExecutor& blocking_executor() {
    static auto* executor =
        new TaskExecutor(TaskExecutor::Options{1, std::chrono::seconds(10), 64});
    return *executor;
}

} // namespace velto
