#include "lib/task_executor.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace velto {
namespace {

using namespace std::chrono_literals;

// Polls: returns as soon as the condition holds, so a generous limit costs a
// passing run nothing and lets a loaded machine take its time.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

TEST(TaskExecutor, BlockedLongTaskDoesNotDelayShortOne) {
    TaskExecutor executor({.core_threads = 1, .idle_timeout = 1s, .max_threads = 64});
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> long_done{false};
    executor.submit([released, &long_done] {
        released.wait();
        long_done = true;
    });

    const auto start = std::chrono::steady_clock::now();
    auto quick = executor.run([] { return 42; });
    // The long task holds its worker until the end of the test: the short one
    // finishing at all shows it did not wait behind it.
    ASSERT_EQ(quick.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(quick.get(), 42);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_FALSE(long_done);

    release.set_value();
    EXPECT_TRUE(eventually([&] { return long_done.load(); }));
}

TEST(TaskExecutor, ManyBlockingTasksAllRunAtOnce) {
    TaskExecutor executor({.core_threads = 2, .idle_timeout = 1s, .max_threads = 64});
    constexpr int kTasks = 24;
    std::mutex m;
    std::condition_variable cv;
    int running = 0;
    std::atomic<int> met{0};
    for (int i = 0; i < kTasks; ++i) {
        executor.submit([&] {
            std::unique_lock lock(m);
            ++running;
            cv.notify_all();
            if (cv.wait_for(lock, 30s, [&] { return running == kTasks; })) ++met;
        });
    }
    EXPECT_TRUE(eventually([&] { return met == kTasks; }));
}

TEST(TaskExecutor, SurplusWorkersExitWhenIdle) {
    TaskExecutor executor({.core_threads = 1, .idle_timeout = 50ms, .max_threads = 64});
    std::promise<void> release;
    auto released = release.get_future().share();
    for (int i = 0; i < 6; ++i)
        executor.submit([released] { released.wait(); });
    EXPECT_TRUE(eventually([&] { return executor.thread_count() == 6; }));
    release.set_value();
    EXPECT_TRUE(eventually([&] { return executor.thread_count() == 1; }));
    // The kept worker still takes work.
    EXPECT_EQ(executor.run([] { return 7; }).get(), 7);
}

TEST(TaskExecutor, IdleWorkerIsReusedRatherThanANewOne) {
    TaskExecutor executor({.core_threads = 1, .idle_timeout = 5s, .max_threads = 64});
    // One task at a time, each once the worker is back waiting: a worker that
    // has just finished may not be idle yet when the next task arrives (for
    // as long as a loaded machine likes), and then a second one is right.
    for (int i = 0; i < 50; ++i) {
        executor.run([] {}).get();
        ASSERT_TRUE(eventually([&] { return executor.idle_count() == executor.thread_count(); }));
    }
    EXPECT_EQ(executor.thread_count(), 1u);
}

TEST(TaskExecutor, DestroyingWithARunningTaskNeitherWaitsNorBreaksIt) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> release;
    auto released = release.get_future().share();
    const auto start = std::chrono::steady_clock::now();
    {
        TaskExecutor executor({.core_threads = 1, .idle_timeout = 5s, .max_threads = 4});
        executor.submit([released, done] {
            released.wait();
            *done = true;
        });
    }
    // The task waits for the release below: a destructor that waited for it
    // would never return.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    release.set_value();
    EXPECT_TRUE(eventually([&] { return done->load(); }));
}

TEST(TaskExecutor, EscapingExceptionDoesNotKillTheWorker) {
    TaskExecutor executor({.core_threads = 1, .idle_timeout = 5s, .max_threads = 1});
    executor.submit([] { throw std::runtime_error("task failure"); });
    EXPECT_EQ(executor.run([] { return 1; }).get(), 1);
}

} // namespace
} // namespace velto
